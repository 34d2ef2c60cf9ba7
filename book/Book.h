#pragma once

#include "book/ArchiveReader.h"
#include "book/BookEntry.h"
#include "book/BookFormat.h"
#include "book/Encryption.h"
#include "book/EntryIndex.h"
#include "book/ReadingOrder.h"
#include "book/Rendition.h"
#include "book/TocTree.h"

#include <QByteArray>
#include <QDomElement>
#include <QDomNode>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// How an open ended when it raised no error.
/// One item of the spine: the manifest id it names, and whether it is read in the reading order
/// (not marked `linear="no"`).
struct SpineItem {
    QString idref;
    bool linear = true;

    bool operator==(const SpineItem&) const = default;
};

enum class OpenResult {
    Opened,        ///< the book model is read; the caller pages it and shows page 1
    UnknownFormat, ///< unknownFormatMessage() is to be shown; the archive stays open
};

/// The state of the open book: the archive, the entry list, the metadata, the table of contents
/// and the page table, and the caption the open leaves for the main window.
class Book {
public:
    static inline const QString UnknownFormatMessage = QStringLiteral("Unknown ebook format.");
    static inline const QString AppTitle = QStringLiteral("Pagolin");
    /// Shown instead of the content of a book whose seller encrypted it.
    static inline const QString ProtectedMessage = QStringLiteral(
        "This book is protected: its seller has encrypted it, so Pagolin cannot show it.");
    /// The error of a book none of whose documents can be read.
    static inline const QString NoReadablePagesMessage =
        QStringLiteral("This book has no readable pages.");
    /// Shown instead of a document that only its scripts fill.
    static inline const QString MadeByScriptsMessage =
        QStringLiteral("This page is made by scripts, which Pagolin does not run.");

    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    /// Discards the previous book and reads the book file at `path`: an EPUB book, or a book of
    /// another format (see BookFormat), which is read into the files of an EPUB package first.
    /// Throws ArchiveError, XmlError or Error; the state is then left as far as the open got.
    OpenResult openBook(const QString& path);
    /// Puts the book read into `opened` in place of this one; the generation counts on, so that
    /// waiting operations can tell the book was replaced.
    void replaceWith(Book&& opened);

    /// True when an archive reader exists and holds a file name.
    bool isOpen() const;
    /// Counts the opens: an operation that waits can tell that the book was replaced meanwhile.
    quint64 generation() const { return m_generation; }
    /// The path of the book file the last open read to its end; empty before that.
    const QString& filePath() const { return m_filePath; }
    /// The format of the book file, as `--info` names it ("epub", "azw3", "cbz", ...); empty
    /// before an open and for a file of no known format.
    const QString& format() const { return m_format; }
    /// The archive of the book; null before an open.
    const ArchiveReader* archive() const { return m_archive.get(); }
    /// The folder of the package document inside the archive, with a trailing slash; empty
    /// when the package document is at the top.
    const QString& docRoot() const { return m_docRoot; }

    /// Why the last open ended with OpenResult::UnknownFormat: "Unknown ebook format." or a
    /// clearer message, ending with a period.
    const QString& unknownFormatMessage() const { return m_unknownFormatMessage; }
    /// What the reader is told after the open about documents of the reading order the archive
    /// does not hold; empty when it holds all of them.
    QString missingDocumentsMessage() const;
    /// The window caption the last open left ("Pagolin" until a book sets it).
    const QString& caption() const { return m_caption; }

    /// The metadata's title (without surrounding blanks), creator, language, description,
    /// publisher, rights and identifier, as the package gives them.
    const QString& title() const { return m_title; }
    const QString& creator() const { return m_creator; }
    const QString& language() const { return m_language; }
    const QString& description() const { return m_description; }
    const QString& publisher() const { return m_publisher; }
    const QString& rights() const { return m_rights; }
    const QString& identifier() const { return m_identifier; }
    /// The text of the identifier the package names as the book's unique one.
    const QString& uniqueIdentifier() const { return m_uniqueIdentifier; }

    /// The entries of the book: the guide's cover entries, then the manifest's items, then the
    /// anchor entries the table of contents made, in that order.
    const std::vector<std::unique_ptr<BookEntry>>& entries() const { return m_entries; }
    /// How many guide cover entries entries() starts with.
    int guideCoverCount() const;
    /// Index of `entry` in entries(), or -1.
    int indexOf(const BookEntry* entry) const;
    /// The cover and manifest entries by file and by id.
    const EntryIndex& entryIndex() const { return m_entryIndex; }
    /// The media type the manifest gives the archive entry `name`; empty when the manifest does
    /// not list it.
    QString mediaTypeOf(const QString& name) const;
    /// The manifest entry that the package marks as the cover picture (property `cover-image`),
    /// as an index of entries(); -1 when no item is marked.
    int coverImageEntry() const { return m_coverImageEntry; }
    /// What the metadata's `<meta name="cover">` names (a manifest id); empty without one.
    const QString& coverMeta() const { return m_coverMeta; }

    /// The spine's items in spine order, read on every open.
    const std::vector<SpineItem>& spine() const { return m_spine; }
    /// The documents read and paged, in order, and those missing from the archive.
    const ReadingOrder& readingOrder() const { return m_readingOrder; }
    /// How the documents are presented: flowing into pages or one page each at a fixed size,
    /// and which way the pages turn.
    const Rendition& rendition() const { return m_rendition; }
    /// The table of contents (the window's contents tree shows it).
    const TocTree& toc() const { return m_toc; }
    /// Which entries are encrypted: obfuscated fonts are served readable, anything else makes
    /// the book a protected one.
    const BookEncryption& encryption() const { return m_encryption; }
    /// True when the book's content is encrypted and cannot be shown.
    bool isProtected() const { return m_encryption.hasProtectedEntries(); }
    /// A fingerprint of the book file as it was read, when whoever read it also took one (the
    /// cache of page tables keys on it); empty otherwise.
    const QByteArray& fileFingerprint() const { return m_fileFingerprint; }
    void setFileFingerprint(const QByteArray& fingerprint) { m_fileFingerprint = fingerprint; }

private:
    friend struct BookTestAccess; // tests serve an archive without reading a package

    Book& operator=(Book&&) = default;
    void resetForOpen();
    /// Sets the caption to `text` + " - Pagolin" unless `text` is blank.
    void setCaptionFrom(const QString& text);
    OpenResult unknownFormat(const QString& message);
    /// Reads the book file at `path`, of `format`, into the entries of an EPUB package that the
    /// archive then serves.
    void convertBook(const QString& path, BookFormat format);
    /// Loads the archive entry `name` as XML.
    QDomDocument loadDocument(const QString& name);
    /// Where the table of contents may come from, as the package document names it.
    struct TocSources {
        QString ncxPath;
        QString navPath;
        bool hasSpine = false;
    };
    /// The package document's path that the container names (empty when it names none); sets
    /// the document root.
    QString readContainer();
    /// Reads the metadata, guide, manifest and spine of the package document `packageName`.
    OpenResult readPackage(const QString& packageName, TocSources& sources);
    void readMetadata(const QDomNodeList& top);
    /// The `content` of the metadata's `<meta name="cover">`; empty without one.
    QString readCoverMeta(const QDomNodeList& top) const;
    QString readUniqueIdentifier(const QDomNodeList& top) const;
    void readGuide(const QDomNodeList& top);
    OpenResult readManifest(const QDomNodeList& top, QString& ncxPath, QString& navPath);
    void readSpineOrder(const QDomNodeList& top);
    /// Builds the table of contents: from the NCX, else the navigation document, else the
    /// spine, each time when the one before gives no entry that leads to a document.
    OpenResult buildToc(const TocSources& sources);
    /// Builds the table of contents from the NCX `ncxPath`; false when it gives no entry.
    bool readNcx(const QString& ncxPath);
    /// One entry per document of the reading order that the spine gives, captioned with the
    /// document's title, else its file name.
    void buildTreeFromSpine();
    void addNavPoints(TocNode* parent, const QDomNode& element, const QString& folder);
    /// Adds a table-of-contents node under `parent` for `link`, written in a file of the archive
    /// folder `folder`: a whole document renames its entry, a place in a document gets an anchor
    /// entry. Null when no entry fits. `label` gives the node's text, or nothing when the point
    /// has none.
    TocNode* addNavTarget(TocNode* parent, const QString& folder, const QString& link, int position,
                          const std::function<std::optional<QString>()>& label);
    /// Builds the table of contents from the navigation document `navHref`; false when the
    /// document gives none (it is missing, not well-formed or has no link into the book).
    bool readNavDocument(const QString& navHref);
    void addNavList(TocNode* parent, const QDomElement& list, const QString& navFolder);
    BookEntry* appendEntry(BookEntry entry);

    quint64 m_generation = 0;
    QString m_filePath;
    QString m_format;
    std::vector<std::unique_ptr<BookEntry>> m_entries;
    std::unique_ptr<ArchiveReader> m_archive;
    QString m_docRoot;
    QString m_title;
    QString m_creator;
    QString m_language;
    QString m_description;
    QString m_publisher;
    QString m_rights;
    QString m_identifier;
    std::vector<SpineItem> m_spine;
    int m_coverImageEntry = -1;
    QString m_coverMeta;
    EntryIndex m_entryIndex;
    ReadingOrder m_readingOrder;
    Rendition m_rendition;
    TocTree m_toc;
    QString m_uniqueIdentifier;
    BookEncryption m_encryption;
    QString m_unknownFormatMessage;
    QString m_caption = AppTitle;
    QByteArray m_fileFingerprint;
    /// Memory the documents read by this open take as trees.
    qint64 m_xmlMemory = 0;
};

/// `s` without leading and trailing blanks and control characters.
QString trimBlanks(const QString& s);

/// Throws Error with Book::NoReadablePagesMessage when the reading order of `book` has no
/// document that can be read.
void requireReadablePages(const Book& book);
