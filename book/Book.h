#pragma once

#include "book/ArchiveReader.h"
#include "book/Encryption.h"
#include "book/PageInfo.h"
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
    UnknownFormat, ///< "Unknown ebook format." is to be shown; the archive stays open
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

    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    /// Discards the previous book and reads the book file at `path`. Throws EArchiveError or
    /// EXmlError; the state is then left as far as the open got.
    OpenResult OpenBook(const QString& path);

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
    /// The spine's `idref`s in reading order, read on every open.
    QStringList FSpine;
    /// FItems starts with this many guide cover entries, followed by this many manifest entries.
    int FCoverCount = 0;
    int FManifestCount = 0;
    /// The `media-type` of each manifest entry: FMediaTypes[i] belongs to FItems[FCoverCount + i].
    std::vector<QString> FMediaTypes;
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
    void resetForOpen();
    QDomDocument loadDocument(const QString& name);
    void readMetadata(const QDomNodeList& top);
    QString uniqueIdentifier(const QDomNodeList& top) const;
    void readGuide(const QDomNodeList& top);
    OpenResult readManifest(const QDomNodeList& top, QString& ncxPath, QString& navPath);
    void readSpineOrder(const QDomNodeList& top);
    void readNcx(const QString& ncxPath);
    OpenResult buildTreeFromSpine(const QDomNodeList& top);
    void AddNavPoints(TocNode* parent, const QDomNode& element);
    /// Adds a table-of-contents node under `parent` for the target `src` (lower-cased, relative
    /// to the package document's folder): a whole document renames its entry, a place in a
    /// document gets an anchor entry. Null when no entry fits. `label` gives the node's text,
    /// or nothing when the point has none.
    TocNode* addNavTarget(TocNode* parent, const QString& src, int position,
                          const std::function<std::optional<QString>()>& label);
    /// Builds the table of contents from the navigation document `navHref`; false when the
    /// document gives none (it is missing, not well-formed or has no list of links).
    bool readNavDocument(const QString& navHref);
    void addNavList(TocNode* parent, const QDomElement& list, const QString& navFolder);
    THRef* appendEntry(THRef entry);

    QString FCaption = AppTitle;
    /// Memory the documents read by this open take as trees.
    qint64 FXmlMemory = 0;
};

/// `s` without leading and trailing blanks and control characters.
QString TrimBlanks(const QString& s);
