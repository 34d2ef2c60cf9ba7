#pragma once

#include "book/ArchiveReader.h"
#include "book/Encryption.h"
#include "book/EntryIndex.h"
#include "book/PageInfo.h"
#include "book/ReadingOrder.h"
#include "book/Rendition.h"
#include "book/THRef.h"
#include "book/TocTree.h"

#include <QDomElement>
#include <QDomNode>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// How an open ended when it raised no error.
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

    /// Discards the previous book and reads the book file at `path`. Throws EArchiveError or
    /// EXmlError; the state is then left as far as the open got.
    OpenResult OpenBook(const QString& path);
    /// Puts the book read into `opened` in place of this one; the generation counts on, so that
    /// waiting operations can tell the book was replaced.
    void replaceWith(Book&& opened);

    /// Why the last open ended with OpenResult::UnknownFormat: "Unknown ebook format." or a
    /// clearer message, ending with a period.
    const QString& unknownFormatMessage() const { return FUnknownFormatMessage; }
    /// What the reader is told after the open about documents of the reading order the archive
    /// does not hold; empty when it holds all of them.
    QString missingDocumentsMessage() const;
    /// The media type the manifest gives the archive entry `name`; empty when the manifest does
    /// not list it.
    QString mediaTypeOf(const QString& name) const;

    /// True when an archive reader exists and holds a file name.
    bool BookIsOpen() const;
    /// Frees every entry and empties the list.
    void ClearEntries();
    /// Sets the caption to `text` + " - Pagolin" unless `text` is blank.
    void SetBookCaption(const QString& text);

    /// Index of `entry` in FItems, or -1.
    int indexOf(const THRef* entry) const;
    /// The window caption the last open left ("Pagolin" until a book sets it).
    const QString& caption() const { return FCaption; }

    /// Counts the opens: an operation that waits can tell that the book was replaced meanwhile.
    quint64 FGeneration = 0;
    QString FCurrBook;
    int32_t FCurrPage = 0;
    std::vector<TPageInfo> FPages;
    int32_t FPageCount = 0;
    std::vector<std::unique_ptr<THRef>> FItems;
    std::unique_ptr<ArchiveReader> FEpub;
    QString FDocRoot;
    QString FFindString;
    QString FMetaTitle;
    QString FMetaCreator;
    QString FMetaLang;
    QString FMetaDesc;
    QString FMetaPublisher;
    QString FMetaRights;
    QString FMetaIdent;
    /// The spine's `idref`s in spine order, read on every open, and whether each is linear
    /// (not marked `linear="no"`).
    QStringList FSpine;
    std::vector<bool> FSpineLinear;
    /// FItems starts with this many guide cover entries, followed by this many manifest entries.
    int FCoverCount = 0;
    int FManifestCount = 0;
    /// The `media-type` of each manifest entry: FMediaTypes[i] belongs to FItems[FCoverCount + i].
    std::vector<QString> FMediaTypes;
    /// The `fallback` of each manifest entry, as FMediaTypes.
    std::vector<QString> FFallbacks;
    /// The manifest entry that the package marks as the cover picture (property `cover-image`),
    /// as an index of FItems; -1 when no item is marked.
    int FCoverImageItem = -1;
    /// What the metadata's `<meta name="cover">` names (a manifest id); empty without one.
    QString FCoverMeta;
    /// The cover and manifest entries by file and by id.
    EntryIndex FEntryIndex;
    /// The documents read and paged, in order, and those missing from the archive.
    ReadingOrder FReadingOrder;
    /// How the documents are presented: flowing into pages or one page each at a fixed size,
    /// and which way the pages turn.
    Rendition FRendition;
    /// The table of contents (the tree `tvTOC` shows it).
    TocTree FToc;
    /// The text of the identifier the package names as the book's unique one.
    QString FUniqueIdentifier;
    /// Which entries are encrypted: obfuscated fonts are served readable, anything else makes
    /// the book a protected one.
    BookEncryption FEncryption;
    /// True when the book's content is encrypted and cannot be shown.
    bool isProtected() const { return FEncryption.hasProtectedEntries(); }

private:
    Book& operator=(Book&&) = default;
    void resetForOpen();
    OpenResult unknownFormat(const QString& message);
    /// Loads the archive entry `name` as XML.
    QDomDocument loadDocument(const QString& name);
    /// Where the table of contents may come from, as the package document names it.
    struct TocSources {
        QString ncxPath;
        QString navPath;
        bool hasSpine = false;
    };
    /// The package document's path that the container names (empty when it names none); sets
    /// FDocRoot.
    QString readContainer();
    /// Reads the metadata, guide, manifest and spine of the package document `packageName`.
    OpenResult readPackage(const QString& packageName, TocSources& sources);
    void readMetadata(const QDomNodeList& top);
    /// The `content` of the metadata's `<meta name="cover">`; empty without one.
    QString coverMeta(const QDomNodeList& top) const;
    QString uniqueIdentifier(const QDomNodeList& top) const;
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
    void AddNavPoints(TocNode* parent, const QDomNode& element, const QString& folder);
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
    THRef* appendEntry(THRef entry);

    QString FUnknownFormatMessage;
    QString FCaption = AppTitle;
    /// Memory the documents read by this open take as trees.
    qint64 FXmlMemory = 0;
};

/// `s` without leading and trailing blanks and control characters.
QString TrimBlanks(const QString& s);

/// Throws EError with Book::NoReadablePagesMessage when the reading order of `book` has no
/// document that can be read.
void RequireReadablePages(const Book& book);
