#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class Book;
struct BookEntry;

/// The documents of a book in the order they are read and paged: the guide's cover document
/// when the spine does not hold it, then the spine's documents, those marked `linear="no"`
/// after the others. A document is an entry whose media type makes it one (XHTML or HTML; in
/// the spine also SVG and JPEG, PNG or GIF pictures), or an item without a media type whose
/// name ends in ".xhtml", ".html" or ".htm"; a spine item of another type is read through its
/// manifest fallback; a guide cover that the manifest does not list is taken by its name.
/// Each document comes once. Documents the archive does not
/// hold are left out of the order and listed as missing.
class ReadingOrder {
public:
    void clear();
    /// Builds the order from the book's guide, manifest, spine and archive.
    void build(const Book& book);

    /// The documents there are, in reading order.
    const std::vector<const BookEntry*>& documents() const { return m_documents; }
    /// The documents of the order that the archive does not hold, in reading order.
    const std::vector<const BookEntry*>& missing() const { return m_missing; }
    /// How many of documents() come from the guide rather than from the spine.
    int guideDocuments() const { return m_guideDocuments; }
    /// The spine item (its index in Book::spine()) each of documents() comes from; -1 for a
    /// document of the guide.
    const std::vector<int>& spineItems() const { return m_spineItems; }

    /// True when the page URL `url` (see pageUrl) names a document of documents(), whatever
    /// its fragment, escapes and the case of its ASCII letters.
    bool containsUrl(const QString& url) const;
    /// True when the archive entry `name` is a document of documents().
    bool containsFile(const QString& name) const;

    /// True for a media type of an XHTML or HTML document (ASCII letters in any case).
    static bool isDocumentType(const QString& mediaType);

private:
    std::vector<const BookEntry*> m_documents;
    std::vector<const BookEntry*> m_missing;
    std::vector<int> m_spineItems;
    int m_guideDocuments = 0;
    QSet<QString> m_urlKeys;
    QSet<QString> m_fileKeys;
};

/// The name under which the archive of `book` stores the file `name`, written as the book
/// writes it (escapes and "." steps are resolved as a request for it would have them); empty
/// when the archive does not hold it.
QString storedFileName(const Book& book, const QString& name);
