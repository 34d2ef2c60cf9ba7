#pragma once

#include "book/GeneratedEntries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

/// A book of another format (plain text, a comic archive, FictionBook, Mobipocket) read into the
/// parts of an EPUB package: its documents in reading order as XHTML, its pictures, a table of
/// contents and the metadata. packageEntries() writes the package document and the contents
/// around them, so that the book is opened, paged, searched and served as an EPUB book is.
struct ConvertedBook {
    /// One point of the table of contents: `href` is a document's name, with a fragment for a
    /// place in it.
    struct TocPoint {
        QString label;
        QString href;
        std::vector<TocPoint> children;
    };

    /// The format's name as `--info` gives it, when the file's signature does not tell it
    /// (a Mobipocket file holds an old book or a KF8 one, "mobi" or "azw3"); else empty.
    QString format;
    QString title;
    QString creator;
    QString language;
    QString description;
    QString publisher;
    QString rights;
    QString identifier;

    /// The documents in reading order: names (folders and all) and XHTML.
    std::vector<std::pair<QString, QByteArray>> documents;
    /// Pictures, style sheets and fonts the documents use, by name.
    GeneratedEntries resources;
    /// The names of the entries of `resources`, in the order they were added, for the manifest.
    QStringList resourceNames;
    /// The entry of `resources` that is the book's cover picture; empty without one.
    QString cover;
    std::vector<TocPoint> toc;
    /// Every document is a page of its own size (a comic's pictures).
    bool fixedLayout = false;
    /// The first document stands alone in a spread (a comic's cover).
    bool firstPageAlone = false;
    /// The pages turn from right to left (manga).
    bool rightToLeft = false;

    /// Adds a resource held in memory.
    void addResource(const QString& name, QByteArray data);
    /// Adds a resource read from the book file when it is asked for.
    void addResource(const QString& name, qint64 size, GeneratedEntries::Reader reader);
};

/// The name of the package document packageEntries() writes.
inline const QString ConvertedPackageName = QStringLiteral("content.opf");

/// The files of an EPUB package that hold `book`: the container, the package document, the NCX
/// table of contents, the documents and the resources.
std::unique_ptr<EntrySource> packageEntries(ConvertedBook book);

/// The media type of a picture, style sheet or font by the extension of `name`; empty for one
/// it does not know.
QString resourceMediaType(const QString& name);
