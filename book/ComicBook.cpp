/*
 * Turns a comic archive into a ConvertedBook of fixed-layout pages. readComicBook lists the
 * archive's entries, keeps those isPage accepts and sorts them with naturalLess. It then takes
 * metadata from ComicInfo.xml through readComicInfo and takeMetadata. Each kept picture becomes a
 * resource whose bytes are read from the shared ComicArchive only when asked for, plus a
 * one-picture XHTML document. contentsOf builds the table of contents from the pages' folders, and
 * the cover index from ComicInfo.xml counts positions in the sorted page list.
 */
#include "book/ComicBook.h"

#include "book/ComicArchive.h"
#include "book/XhtmlWriter.h"
#include "book/XmlPath.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QDomElement>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

/// More pictures than this are not shown.
constexpr int MaxPages = 10000;
/// ComicInfo.xml is a few lines; a larger one is not read.
constexpr qint64 MaxComicInfoBytes = 1024 * 1024;

// Lower-case extensions only: extensionOf lowers a name's extension before it is looked up here,
// so "PAGE.JPG" counts.
const QStringList PictureExtensions = {QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                       QStringLiteral("png"),  QStringLiteral("gif"),
                                       QStringLiteral("webp"), QStringLiteral("bmp")};

// Takes the part after the last '/' first, so a dot in a folder name is ignored: "v1.2/page" gives
// an empty extension, while "v1.2/p.PNG" gives "png".
QString extensionOf(const QString& name) {
    const QString file = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot < 0 ? QString() : Ascii::lower(file.mid(dot + 1));
}

/// Pictures of the comic: not those of a Mac's resource folders nor hidden files.
bool isPage(const ComicArchive::Entry& entry) {
    // A size of zero is refused, but -1 (unknown) passes, so pictures are kept from archives that
    // give no sizes.
    if (!entry.file || entry.size == 0 || !PictureExtensions.contains(extensionOf(entry.name)))
        return false;
    // Every path part is checked, not only the file name: "__MACOSX/ch1/01.jpg" and
    // "ch1/.thumbs/01.jpg" are both refused.
    const QStringList parts = entry.name.split(u'/', Qt::SkipEmptyParts);
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.startsWith(u'.') || part == QStringLiteral("__MACOSX");
    });
}

// A name without '/' gives -1, which is clamped to 0, so a picture at the archive's root has the
// empty folder: "a/b/c.jpg" gives "a/b", while "c.jpg" gives "".
QString folderOf(const QString& name) {
    return name.left(std::max<qsizetype>(0, name.lastIndexOf(u'/')));
}

struct ComicInfo {
    QString title;
    QString series;
    QString number;
    QString writer;
    QString penciller;
    QString publisher;
    QString summary;
    QString language;
    bool rightToLeft = false;
    int coverPage = -1;
};

QString childText(const QDomElement& parent, const QString& name) {
    const QDomNode node = findChildNode(parent.childNodes(), name);
    return node.isNull() ? QString() : node.toElement().text().trimmed();
}

/// The front cover ComicInfo.xml names, as an index of the pages; -1 without one.
int coverPageOf(const QDomElement& root) {
    const QDomNodeList pages =
        findChildNode(root.childNodes(), QStringLiteral("Pages")).childNodes();
    for (int i = 0; i < pages.count(); ++i) {
        const QDomElement page = pages.item(i).toElement();
        // Only the first page marked FrontCover decides; if its Image attribute is not an integer,
        // the result is -1 even when a later FrontCover page has a valid one.
        if (page.attribute(QStringLiteral("Type")) != QStringLiteral("FrontCover"))
            continue;
        bool ok = false;
        const int index = page.attribute(QStringLiteral("Image")).toInt(&ok);
        return ok ? index : -1;
    }
    return -1;
}

/// What ComicInfo.xml says; nothing when it is missing or cannot be read, which leaves the
/// pictures as they are.
ComicInfo readComicInfo(ComicArchive& archive) {
    ComicInfo info;
    const auto& entries = archive.entries();
    // Matched by file name alone in any folder, ignoring case; the first match in archive order
    // wins.
    const auto found = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.file &&
               Ascii::equalsIgnoreCase(entry.name.mid(entry.name.lastIndexOf(u'/') + 1),
                                       QStringLiteral("ComicInfo.xml"));
    });
    // An unknown size (-1) passes this test; the read below is capped at the same limit instead.
    if (found == entries.end() || found->size > MaxComicInfoBytes)
        return info;
    try {
        const QByteArray data = archive.read(int(found - entries.begin()), MaxComicInfoBytes);
        const QDomDocument doc = loadXmlDocument(data, found->name);
        const QDomElement root =
            findChildNode(doc.childNodes(), QStringLiteral("ComicInfo")).toElement();
        info.title = childText(root, QStringLiteral("Title"));
        info.series = childText(root, QStringLiteral("Series"));
        info.number = childText(root, QStringLiteral("Number"));
        info.writer = childText(root, QStringLiteral("Writer"));
        info.penciller = childText(root, QStringLiteral("Penciller"));
        info.publisher = childText(root, QStringLiteral("Publisher"));
        info.summary = childText(root, QStringLiteral("Summary"));
        info.language = childText(root, QStringLiteral("LanguageISO"));
        info.rightToLeft =
            childText(root, QStringLiteral("Manga")) == QStringLiteral("YesAndRightToLeft");
        info.coverPage = coverPageOf(root);
    } catch (const Error&) {
        // Returns a fresh ComicInfo, not `info`, so when reading or parsing throws Error, fields
        // set before the failure are dropped along with the rest.
        return ComicInfo();
    }
    return info;
}

void takeMetadata(ConvertedBook& book, const ComicInfo& info) {
    QString series = info.series;
    // Series "Saga" with number "12" gives "Saga #12"; a number without a series is dropped, and
    // the series only stands in when Title is empty.
    if (!series.isEmpty() && !info.number.isEmpty())
        series += QStringLiteral(" #") + info.number;
    book.title = info.title.isEmpty() ? series : info.title;
    // The writer is preferred; the penciller stands in only when no writer is given.
    book.creator = info.writer.isEmpty() ? info.penciller : info.writer;
    book.publisher = info.publisher;
    book.description = info.summary;
    book.language = info.language;
    book.rightToLeft = info.rightToLeft;
}

QByteArray pageXhtml(const QString& title, const QString& picture) {
    XhtmlWriter out(title);
    out.xml().writeEmptyElement(QStringLiteral("img"));
    // Documents lie under pages/ and pictures under images/, so the source climbs one folder, as
    // in "../images/0001.jpg".
    out.xml().writeAttribute(QStringLiteral("src"), QStringLiteral("../") + picture);
    out.xml().writeAttribute(QStringLiteral("alt"), title);
    return out.finish();
}

/// The contents: the first page of each folder when the pictures lie in several, else every
/// page.
std::vector<ConvertedBook::TocPoint> contentsOf(const std::vector<QString>& pageNames,
                                                const std::vector<QString>& documents) {
    std::vector<ConvertedBook::TocPoint> toc;
    // pageNames must not be empty; readComicBook throws before calling this when no picture is
    // found.
    const QString firstFolder = folderOf(pageNames.front());
    const bool folders = std::any_of(pageNames.begin(), pageNames.end(), [&](const QString& name) {
        return folderOf(name) != firstFolder;
    });
    QString lastFolder;
    for (size_t i = 0; i < pageNames.size(); ++i) {
        const QString folder = folderOf(pageNames[i]);
        // With one folder every page gets a point; with several, a point is added where the folder
        // changes from the previous page, labelled with the folder's last part. Pages
        // "ch1/01.jpg", "ch1/02.jpg" and "ch2/01.jpg" give "ch1" at page 1 and "ch2" at page 3,
        // and root pictures give an empty label.
        if (!folders)
            toc.push_back({QStringLiteral("Page %1").arg(i + 1), documents[i], {}});
        else if (i == 0 || folder != lastFolder)
            toc.push_back({folder.mid(folder.lastIndexOf(u'/') + 1), documents[i], {}});
        lastFolder = folder;
    }
    return toc;
}

} // namespace

bool naturalLess(const QString& a, const QString& b) {
    // Separate indexes, because digit runs of different lengths advance the two strings unequally.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a.at(i).isDigit())
                ++i;
            while (j < b.size() && b.at(j).isDigit())
                ++j;
            // Leading zeros do not count; then the longer run is the larger number.
            QStringView runA = QStringView(a).mid(startA, i - startA);
            QStringView runB = QStringView(b).mid(startB, j - startB);
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.mid(1);
            // Example: "page2" against "page10": the letters match, then the runs "2" and "10"
            // have lengths 1 and 2, so "page2" comes first.
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int order = runA.compare(runB); order != 0)
                return order < 0;
            // Equal values such as "007" and "7" keep scanning past the runs; the tie is settled
            // at the end.
            continue;
        }
        const QChar ca = a.at(i).toLower();
        const QChar cb = b.at(j).toLower();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // When one string runs out, the one with fewer characters left comes first: "page" comes
    // before "page1".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // Names still equal under these rules, such as "007" against "7" or "A" against "a", fall back
    // to plain QString order, so distinct names never compare equal.
    return a < b;
}

ConvertedBook readComicBook(const QString& path) {
    // Shared because each reader lambda below holds a copy, which keeps the archive alive after
    // this function returns.
    const auto archive = std::make_shared<ComicArchive>(path);
    std::vector<int> pages;
    // The cap applies in archive order before sorting, so with more than MaxPages pictures the
    // kept ones are the first listed, not the first by name.
    for (size_t i = 0; i < archive->entries().size() && int(pages.size()) < MaxPages; ++i) {
        if (isPage(archive->entries()[i]))
            pages.push_back(int(i));
    }
    if (pages.empty())
        throw Error(QStringLiteral("The comic archive \"%1\" holds no pictures.").arg(path));
    // Stable, so entries with identical names keep their archive order.
    std::stable_sort(pages.begin(), pages.end(), [&archive](int a, int b) {
        return naturalLess(archive->entries()[size_t(a)].name, archive->entries()[size_t(b)].name);
    });

    ConvertedBook book;
    const ComicInfo info = readComicInfo(*archive);
    takeMetadata(book, info);
    if (book.title.isEmpty())
        book.title = QFileInfo(path).completeBaseName();
    book.fixedLayout = true;
    book.firstPageAlone = true;
    std::vector<QString> pageNames;
    std::vector<QString> documents;
    for (size_t i = 0; i < pages.size(); ++i) {
        const int index = pages[i];
        const ComicArchive::Entry& entry = archive->entries()[size_t(index)];
        // Four digits, zero-padded: i = 0 gives "0001", and page 10000 gives "10000".
        const QString number = QStringLiteral("%1").arg(i + 1, 4, 10, QChar(u'0'));
        const QString picture = QStringLiteral("images/%1.%2").arg(number, extensionOf(entry.name));
        // The size comes from the entry header and may be -1; the bytes are read from the archive
        // only when the resource is asked for, under the caller's byte limit.
        book.addResource(picture, entry.size, [archive, index](qint64 maxBytes) {
            return archive->read(index, maxBytes);
        });
        const QString document = QStringLiteral("pages/page%1.xhtml").arg(number);
        book.documents.emplace_back(document,
                                    pageXhtml(QStringLiteral("Page %1").arg(i + 1), picture));
        pageNames.push_back(entry.name);
        documents.push_back(document);
    }
    // coverPage counts positions in the sorted pages, which match resourceNames because each page
    // added one resource in order; a missing or out-of-range cover falls back to the first page.
    const int cover =
        info.coverPage >= 0 && info.coverPage < int(pages.size()) ? info.coverPage : 0;
    book.cover = book.resourceNames.at(cover);
    book.toc = contentsOf(pageNames, documents);
    return book;
}
