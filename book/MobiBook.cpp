#include "book/MobiBook.h"

#include "book/HtmlTree.h"
#include "book/TextBook.h"
#include "util/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <memory>
#include <mobi.h>

namespace {

/// A larger file is not read: libmobi holds all of it, and its text, in memory.
constexpr qint64 MaxMobiBytes = 256 * 1024 * 1024;
/// Parts and resources past these counts are left out.
constexpr int MaxParts = 10000;
constexpr int MaxResources = 10000;

struct MobiFree {
    void operator()(MOBIData* m) const { mobi_free(m); }
    void operator()(MOBIRawml* rawml) const { mobi_free_rawml(rawml); }
};

QString takeString(char* text) {
    if (!text)
        return {};
    const QString value = QString::fromUtf8(text).trimmed();
    free(text);
    return value;
}

QString failure(const QString& path, MOBI_RET result) {
    switch (result) {
    case MOBI_DATA_CORRUPT:
        return QStringLiteral("Cannot open \"%1\": the book is damaged").arg(path);
    case MOBI_FILE_UNSUPPORTED:
        return QStringLiteral("Cannot open \"%1\": this kind of Mobipocket file is not supported")
            .arg(path);
    case MOBI_MALLOC_FAILED:
        return QStringLiteral("Cannot open \"%1\": out of memory").arg(path);
    default:
        return QStringLiteral("Cannot open \"%1\": it is not a readable Mobipocket book (libmobi "
                              "error %2)")
            .arg(path)
            .arg(int(result));
    }
}

quint32 bigEndian(const QByteArray& data, qsizetype offset, int bytes) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | quint8(data.at(offset + i));
    return value;
}

/// Throws ArchiveError unless every record the Palm database's table lists lies in the file, in
/// order. libmobi takes a record's size from the next one's start, and would take a table that
/// goes back for records of gigabytes.
void checkRecordTable(const QString& path) {
    constexpr qsizetype HeaderBytes = 78;
    constexpr qsizetype EntryBytes = 8;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ArchiveError(QStringLiteral("Cannot open \"%1\": the file cannot be read").arg(path));
    const QByteArray header = file.read(HeaderBytes);
    if (header.size() < HeaderBytes)
        throw ArchiveError(failure(path, MOBI_DATA_CORRUPT));
    const quint32 records = bigEndian(header, 76, 2);
    const QByteArray table = file.read(records * EntryBytes);
    if (table.size() < qsizetype(records) * EntryBytes)
        throw ArchiveError(failure(path, MOBI_DATA_CORRUPT));
    quint32 last = 0;
    for (quint32 i = 0; i < records; ++i) {
        const quint32 offset = bigEndian(table, i * EntryBytes, 4);
        if (offset < last || offset > file.size())
            throw ArchiveError(failure(path, MOBI_DATA_CORRUPT));
        last = offset;
    }
}

std::unique_ptr<MOBIData, MobiFree> loadMobi(const QString& path) {
    if (QFileInfo(path).size() > MaxMobiBytes)
        throw ArchiveError(QStringLiteral("Cannot open \"%1\": the book is too large (at most %2 "
                                          "bytes are read)")
                               .arg(path)
                               .arg(MaxMobiBytes));
    checkRecordTable(path);
    std::unique_ptr<MOBIData, MobiFree> data(mobi_init());
    if (!data)
        throw ArchiveError(failure(path, MOBI_MALLOC_FAILED));
    const MOBI_RET loaded = mobi_load_filename(data.get(), QFile::encodeName(path).constData());
    if (loaded == MOBI_FILE_ENCRYPTED || (loaded == MOBI_SUCCESS && mobi_is_encrypted(data.get())))
        throw Error(KindleDrmMessage);
    if (loaded != MOBI_SUCCESS)
        throw ArchiveError(failure(path, loaded));
    if (mobi_get_text_maxsize(data.get()) > size_t(MaxMobiBytes))
        throw ArchiveError(QStringLiteral("Cannot open \"%1\": its text is too large").arg(path));
    return data;
}

void readMetadata(ConvertedBook& book, const MOBIData* m) {
    book.title = takeString(mobi_meta_get_title(m));
    book.creator = takeString(mobi_meta_get_author(m));
    book.publisher = takeString(mobi_meta_get_publisher(m));
    book.description = takeString(mobi_meta_get_description(m));
    book.language = takeString(mobi_meta_get_language(m));
    book.rights = takeString(mobi_meta_get_copyright(m));
    book.identifier = takeString(mobi_meta_get_isbn(m));
    if (book.identifier.isEmpty())
        book.identifier = takeString(mobi_meta_get_asin(m));
}

QString resourceName(size_t uid, const char* extension) {
    return QStringLiteral("resource%1.%2")
        .arg(uid, 5, 10, QChar(u'0'))
        .arg(QString::fromLatin1(extension));
}

/// Serves the pictures, fonts and style sheets; returns the name of each picture by its uid.
QHash<size_t, QString> readResources(ConvertedBook& book, const MOBIRawml* rawml) {
    QHash<size_t, QString> pictures;
    int count = 0;
    for (MOBIPart* part = rawml->resources; part && count < MaxResources; part = part->next) {
        ++count;
        QByteArray data(reinterpret_cast<const char*>(part->data), qsizetype(part->size));
        QString name;
        if (part->type == T_FONT) {
            unsigned char* decoded = nullptr;
            size_t size = 0;
            if (mobi_decode_font_resource(&decoded, &size, part) != MOBI_SUCCESS)
                continue;
            data = QByteArray(reinterpret_cast<const char*>(decoded), qsizetype(size));
            free(decoded);
            name = resourceName(part->uid, data.startsWith("OTTO") ? "otf" : "ttf");
        } else if (part->type == T_JPG || part->type == T_GIF || part->type == T_PNG ||
                   part->type == T_BMP || part->type == T_OTF || part->type == T_TTF) {
            name = resourceName(part->uid, mobi_get_filemeta_by_type(part->type).extension);
            if (part->type != T_OTF && part->type != T_TTF)
                pictures.insert(part->uid, name);
        } else {
            continue;
        }
        book.addResource(name, std::move(data));
    }
    // The flows after the first (the text itself) are style sheets and drawings.
    for (MOBIPart* part = rawml->flow ? rawml->flow->next : nullptr; part; part = part->next) {
        if (part->type != T_CSS && part->type != T_SVG)
            continue;
        book.addResource(
            QStringLiteral("flow%1.%2")
                .arg(part->uid, 5, 10, QChar(u'0'))
                .arg(QString::fromLatin1(mobi_get_filemeta_by_type(part->type).extension)),
            QByteArray(reinterpret_cast<const char*>(part->data), qsizetype(part->size)));
    }
    return pictures;
}

/// The picture the book's header names as its cover; empty without one.
QString coverOf(const MOBIData* m, const QHash<size_t, QString>& pictures) {
    const MOBIExthHeader* exth = mobi_get_exthrecord_by_tag(m, EXTH_COVEROFFSET);
    if (!exth)
        return {};
    return pictures.value(
        mobi_decode_exthvalue(static_cast<const unsigned char*>(exth->data), exth->size));
}

/// One document of the book: a piece of one of its HTML parts.
struct Piece {
    int tree = 0;
    int piece = 0;
    QString name;
};

/// Writes the book's HTML parts as XHTML documents, links between them kept.
class MarkupWriter {
public:
    explicit MarkupWriter(ConvertedBook& book) : m_book(book) {}

    void add(size_t uid, const QByteArray& html, bool cutAtPageBreaks) {
        const QString base = QStringLiteral("part%1").arg(uid, 5, 10, QChar(u'0'));
        m_trees.push_back(std::make_unique<HtmlTree>(
            html, cutAtPageBreaks ? QStringLiteral("pagebreak") : QString()));
        const HtmlTree& tree = *m_trees.back();
        const int tree_ = int(m_trees.size()) - 1;
        m_firstPiece.insert(base + QStringLiteral(".html"), base + QStringLiteral(".xhtml"));
        for (int i = 0; i < tree.pieceCount(); ++i) {
            const QString name = i == 0 ? base + QStringLiteral(".xhtml")
                                        : base + QStringLiteral("-%1.xhtml").arg(i);
            m_pieces.push_back({tree_, i, name});
            for (const QString& id : tree.idsOf(i)) {
                if (!m_idDocuments.contains(id))
                    m_idDocuments.insert(id, name);
            }
        }
    }

    void write() {
        int anchors = 0;
        std::vector<ConvertedBook::TocPoint*> levels;
        for (const Piece& piece : m_pieces) {
            std::vector<HtmlTree::Heading> headings;
            const auto links = [this](const QString& link) { return mapLink(link); };
            m_book.documents.emplace_back(piece.name, m_trees[size_t(piece.tree)]->writePiece(
                                                          piece.piece, links, headings, anchors));
            for (const HtmlTree::Heading& heading : headings)
                addHeading(heading, piece.name);
        }
    }

private:
    /// A link into the book's HTML parts leads to the document that now holds its target.
    QString mapLink(const QString& link) const {
        const qsizetype hash = link.indexOf(u'#');
        const QString file = hash < 0 ? link : link.left(hash);
        const QString fragment = hash < 0 ? QString() : link.mid(hash + 1);
        if (!fragment.isEmpty() && (file.isEmpty() || m_firstPiece.contains(file)) &&
            m_idDocuments.contains(fragment))
            return m_idDocuments.value(fragment) + u'#' + fragment;
        if (m_firstPiece.contains(file))
            return m_firstPiece.value(file) + (hash < 0 ? QString() : link.mid(hash));
        return link;
    }

    /// Headings nest by level: an h2 under the h1 before it, an h3 under the h2.
    void addHeading(const HtmlTree::Heading& heading, const QString& document) {
        ConvertedBook::TocPoint point{heading.text, document + u'#' + heading.id, {}};
        while (!m_open.empty() && m_open.back().first >= heading.level)
            m_open.pop_back();
        std::vector<ConvertedBook::TocPoint>& list =
            m_open.empty() ? m_book.toc : m_open.back().second->children;
        list.push_back(std::move(point));
        m_open.emplace_back(heading.level, &list.back());
    }

    ConvertedBook& m_book;
    std::vector<std::unique_ptr<HtmlTree>> m_trees;
    std::vector<Piece> m_pieces;
    QHash<QString, QString> m_firstPiece;
    QHash<QString, QString> m_idDocuments;
    /// The headings that may take the next as a child, by level.
    std::vector<std::pair<int, ConvertedBook::TocPoint*>> m_open;
};

} // namespace

/// A Palm document of plain text, without the Mobipocket header: read as a text file is.
ConvertedBook palmTextBook(const QString& path, const MOBIData* m) {
    size_t length = mobi_get_text_maxsize(m);
    QByteArray text(qsizetype(length), '\0');
    const MOBI_RET result = mobi_get_rawml(m, text.data(), &length);
    if (result != MOBI_SUCCESS)
        throw ArchiveError(failure(path, result));
    text.truncate(qsizetype(length));
    const QString title = takeString(mobi_meta_get_title(m));
    ConvertedBook book =
        textBook(decodeText(text), title.isEmpty() ? QFileInfo(path).completeBaseName() : title);
    book.format = QStringLiteral("mobi");
    return book;
}

ConvertedBook readMobiBook(const QString& path) {
    const auto m = loadMobi(path);
    if (!mobi_is_mobipocket(m.get()))
        return palmTextBook(path, m.get());
    std::unique_ptr<MOBIRawml, MobiFree> rawml(mobi_init_rawml(m.get()));
    if (!rawml)
        throw ArchiveError(failure(path, MOBI_MALLOC_FAILED));
    const MOBI_RET parsed = mobi_parse_rawml(rawml.get(), m.get());
    if (parsed != MOBI_SUCCESS)
        throw ArchiveError(failure(path, parsed));

    ConvertedBook book;
    const bool kf8 = mobi_is_rawml_kf8(rawml.get());
    book.format = kf8 ? QStringLiteral("azw3") : QStringLiteral("mobi");
    readMetadata(book, m.get());
    if (book.title.isEmpty())
        book.title = QFileInfo(path).completeBaseName();
    const QHash<size_t, QString> pictures = readResources(book, rawml.get());
    book.cover = coverOf(m.get(), pictures);

    MarkupWriter markup(book);
    int parts = 0;
    for (const MOBIPart* part = rawml->markup; part && parts < MaxParts; part = part->next) {
        if (part->type != T_HTML)
            continue;
        ++parts;
        markup.add(part->uid,
                   QByteArray(reinterpret_cast<const char*>(part->data), qsizetype(part->size)),
                   !kf8);
    }
    markup.write();
    if (book.documents.empty())
        throw Error(QStringLiteral("The book \"%1\" has no text.").arg(path));
    return book;
}
