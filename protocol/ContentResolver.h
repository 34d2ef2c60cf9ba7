#pragma once

#include "protocol/SchemeProtocol.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

class Book;

/// Answers the requests of the book's URL schemes: "//local/" + a path relative to the package
/// document's folder gives that archive entry; "//local/" alone (the book's root, which is no
/// entry) and "blank" give a placeholder page, and while no book is open every request gives the
/// placeholder page. Reads the book's state at each request.
///
/// A path that names no entry as written but holds percent-escapes names the entry its decoded
/// (UTF-8) text names. Obfuscated fonts are served readable; an entry encrypted otherwise (by
/// the book's seller or with a password) is served as the protected page, never as its bytes.
/// A document the engine reads as XML that passes the limits of a content document (see
/// XmlLimits) is served as the refused page. A document of the reading order that only its
/// scripts would fill is served as a page that says so. Each stream names its MIME type (see
/// SchemeProtocol::ContentTypeProperty): the one its extension gives, else the one the manifest
/// gives the entry.
class ContentResolver {
public:
    /// The page shown while no book is open, for the book's root and for "blank".
    static inline const QByteArray PlaceholderPage =
        "<html><head><meta charset=\"UTF-8\"/></head><body><H3>Pagolin</H3></body></html>";

    /// The page served instead of an entry that the book's seller encrypted: it says, in the
    /// words of Book::ProtectedMessage, that the book cannot be shown.
    static QByteArray protectedPage();
    /// The page served instead of a document made by scripts: it says, in the words of
    /// Book::MadeByScriptsMessage, that Pagolin does not run them.
    static QByteArray madeByScriptsPage();
    /// The page served instead of a document refused for `reason`, which it shows.
    static QByteArray refusedPage(const QString& reason);

    /// May replace the extracted bytes of entry `entryName` with a smaller image; returns true
    /// when it did.
    using ImageFitter = std::function<bool(const QString& entryName, QByteArray& data)>;

    /// `book` must outlive the resolver.
    explicit ContentResolver(const Book& book);

    /// Sets the hook that shrinks oversized images; without one, entries are served as stored.
    void setImageFitter(ImageFitter fitter) { m_imageFitter = std::move(fitter); }

    /// The request handler of the book's scheme protocols (bind it with std::bind_front).
    /// Leaves `stream` null to decline: a request that names no book content, or a book whose
    /// archive cannot be read.
    void handleRequest(SchemeProtocol* sender, const QString& request,
                       std::unique_ptr<QIODevice>& stream);

    /// The content type of an archive entry, from the extension of its name (any case);
    /// "application/octet-stream" for names it does not know.
    static QByteArray mimeTypeFor(const QString& entryName);
    /// The content type entry `entryName` of the open book is served with: the one its
    /// extension gives, else the media type the manifest gives it.
    QByteArray contentTypeOf(const QString& entryName) const;
    /// The size the archive declares for the entry that the book URL `url` ("epub://local/...")
    /// names; -1 when it names none.
    qint64 declaredSizeOf(const QString& url) const;

private:
    /// The archive entry a "//local/" request names; empty when it names nothing.
    QString entryNameFor(const QString& request) const;
    /// The bytes served for `entryName`, which arrives as `type`, the content type they are
    /// served with; a page served in the entry's place changes it.
    QByteArray entryContent(const QString& entryName, QByteArray& type) const;

    const Book& m_book;
    ImageFitter m_imageFitter;
};
