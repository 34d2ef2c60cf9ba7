#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class Book;

/// What the book's URL scheme serves for a URL: the bytes and their MIME type.
struct ServedContent {
    QByteArray data;
    QByteArray mimeType;
};

/// Serves the URLs of the book, "epub://local/" + a path relative to the package document's
/// folder, from that archive entry; "epub://local/" alone (the book's root, which is no entry)
/// and "epub:blank" give a placeholder page, and while no book is open every URL gives the
/// placeholder page. Only the text after the URL's scheme is looked at: "http://local/a.html"
/// is served as "epub://local/a.html" is. Reads the book's state at each request.
///
/// A path that names no entry as written but holds percent-escapes names the entry its decoded
/// (UTF-8) text names. Obfuscated fonts are served readable; an entry encrypted otherwise (by
/// the book's seller or with a password) is served as the protected page, never as its bytes.
/// A document the engine reads as XML that passes the limits of a content document (see
/// XmlLimits) is served as the refused page. A document of the reading order that only its
/// scripts would fill is served as a page that says so. An entry is served with the MIME type its
/// extension gives, else the one the manifest gives it; the placeholder page as HTML.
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

    /// What is served for `url`, given as the engine requests it, escapes and all; nothing
    /// when the URL is declined: it names no book content, or the book's archive cannot be read.
    std::optional<ServedContent> content(const QString& url) const;
    /// True when content() serves `url` unless reading it fails: decided from the URL and the
    /// archive's list of entries, without reading any.
    bool serves(const QString& url) const;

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
    /// The archive entry a "//local/" request (a URL after its scheme's colon) names; empty when
    /// it names nothing.
    QString entryNameFor(const QString& request) const;
    /// True when `request` is answered with the placeholder page.
    bool isPlaceholderRequest(const QString& request) const;
    /// The bytes served for `entryName`, which arrives as `type`, the content type they are
    /// served with; a page served in the entry's place changes it.
    QByteArray entryContent(const QString& entryName, QByteArray& type) const;

    const Book& m_book;
    ImageFitter m_imageFitter;
};
