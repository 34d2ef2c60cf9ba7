/*
 * Searches every document of the open book away from the GUI thread. prepare() lists the documents
 * and the table-of-contents chapters, and start() or readAhead() begins a run. feed() then
 * extracts documents from the archive on this thread and posts them to a worker object on
 * m_thread, and documentSearched() receives each result back here, keeps its text within a
 * character budget and merges its hits in reading order. m_run numbers the runs and m_generation
 * the book, so results of a replaced run or a closed book are dropped on either side.
 */
#include "book/BookSearch.h"

#include "book/Book.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "book/ReaderText.h"
#include "book/XmlLimits.h"
#include "util/Error.h"

#include <QBuffer>
#include <QFileInfo>
#include <algorithm>
#include <functional>

namespace {

/// Documents on the thread or waiting for it: enough to keep it busy while the next one is
/// read from the archive.
constexpr int MaxOnThread = 3;
/// Characters of context on each side of a hit.
constexpr int ContextWidth = 40;

bool before(const BookHit& hit, BookPlace place) {
    return hit.start() < place;
}

/// True when the archive entry `name` is a document the view shows as a page of text.
bool isTextDocument(const Book& book, const QString& name) {
    // The suffix is checked too, so an XHTML or HTML entry counts even when its declared media
    // type is not a document type.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return ReadingOrder::isDocumentType(book.mediaTypeOf(name)) || suffix == u"xhtml" ||
           suffix == u"html" || suffix == u"htm";
}

} // namespace

/// The text of a document as the search reads it, and its folded form for searches that
/// set case and accents aside. Made on the thread, never changed after.
struct BookSearch::DocumentText {
    ReaderText text;
    FoldedText loose;
    // False when the data was empty or readReaderText rejected it; the document then yields no
    // hits.
    bool readable = false;
};

/// What the thread found in one document.
struct BookSearch::Result {
    quint64 run = 0;
    quint64 generation = 0;
    int document = 0;
    bool fromFile = false;
    std::shared_ptr<const DocumentText> text;
    std::vector<BookHit> hits;
};

BookSearch::BookSearch(const Book& book, QObject* parent) : QObject(parent), m_book(book) {
    m_thread.setObjectName(QStringLiteral("search"));
}

BookSearch::~BookSearch() {
    // Bumping the run makes any job still queued skip its search; the worker is deleted only after
    // the thread has stopped.
    ++m_run;
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
    delete m_worker;
}

bool BookSearch::isOfOpenBook() const {
    return m_bookRead && m_generation == m_book.generation();
}

void BookSearch::prepare() {
    // Nothing is rebuilt while the book's generation is unchanged, so kept texts survive from one
    // search of the book to the next.
    if (isOfOpenBook())
        return;
    if (m_bookRead)
        clear(); // the hits are of the book open before
    m_texts.clear();
    m_keptCharacters = 0;
    m_bookRead = true;
    m_generation = m_book.generation();
    m_documents.clear();
    m_documentIndex.clear();
    // Documents are keyed by documentKey of their URL, so a document reached twice, from the
    // reading order and from the contents, is listed once, at its first place.
    const auto add = [this](const BookEntry& entry, bool paged) {
        const QString url = documentUrlOf(entry);
        const QString key = documentKey(url);
        if (m_documentIndex.contains(key))
            return;
        m_documentIndex.insert(key, int(m_documents.size()));
        m_documents.push_back({url, entry.filename, paged, {}});
    };
    for (const BookEntry* entry : m_book.readingOrder().documents())
        add(*entry, true);
    // A document outside the reading order is searched when the table of contents leads to it:
    // the reader can go there.
    std::function<void(const TocNode&)> visit = [&](const TocNode& node) {
        // Only entries the archive holds that are text documents are added; a node without one is
        // skipped, but its children are still visited.
        if (node.entry && m_book.archive() && m_book.archive()->contains(node.entry->filename) &&
            isTextDocument(m_book, node.entry->filename))
            add(*node.entry, false);
        for (const auto& child : node.children)
            visit(*child);
    };
    for (const auto& root : m_book.toc().roots())
        visit(*root);
    readChapters();
    // This must match m_documents in size, because feed() and keep() index it by document.
    m_texts.assign(m_documents.size(), nullptr);
}

void BookSearch::readChapters() {
    m_chapters.clear();
    m_chapterStarts.assign(m_documents.size(), {});
    std::function<void(const TocNode&)> visit = [&](const TocNode& node) {
        // A node whose document is not in m_documents gets no chapter, so chapter indices count
        // only the nodes that lead to a searched document, in table-of-contents order.
        const int document = node.entry ? documentOf(documentUrlOf(*node.entry)) : -1;
        if (document >= 0) {
            m_chapterStarts[size_t(document)].emplace_back(node.entry->anchor,
                                                           int(m_chapters.size()));
            m_chapters.push_back({node.text, m_book.indexOf(node.entry)});
        }
        for (const auto& child : node.children)
            visit(*child);
    };
    for (const auto& root : m_book.toc().roots())
        visit(*root);
    // A chapter goes on into the documents after it that no entry leads to.
    m_chapterBefore.assign(m_documents.size(), -1);
    int current = -1;
    // Example: documents 0, 1 and 2 are paged, and chapters 0 and 1 start in 0 and none in 1.
    // Documents 1 and 2 then get chapter 1, the last of document 0's starts in contents order. A
    // document outside the reading order always gets -1 and carries nothing on.
    for (size_t d = 0; d < m_documents.size(); ++d) {
        m_chapterBefore[d] = m_documents[d].paged ? current : -1;
        if (m_documents[d].paged && !m_chapterStarts[d].empty())
            current = m_chapterStarts[d].back().second;
    }
}

int BookSearch::documentOf(const QString& url) const {
    return m_documentIndex.value(documentKey(url), -1);
}

bool BookSearch::isComplete() const {
    return !m_running && !m_readingAhead && m_bookRead &&
           m_searchedCount == int(m_documents.size()) && !m_query.isEmpty();
}

QString BookSearch::chapterCaption(const BookHit& hit) const {
    if (hit.chapter >= 0 && hit.chapter < int(m_chapters.size()))
        return m_chapters[size_t(hit.chapter)].caption;
    const SearchDocument& document = m_documents[size_t(hit.document)];
    return document.title.isEmpty() ? QFileInfo(document.fileName).fileName() : document.title;
}

int BookSearch::pageOf(const BookHit& hit, const PageTable& table) const {
    const SearchDocument& document = m_documents[size_t(hit.document)];
    return document.paged ? table.pageOfPlace(document.url, hit.place) : 0;
}

void BookSearch::clear() {
    // A new run number means results still on their way add no hits, though texts read from the
    // file are still kept.
    ++m_run;
    m_running = false;
    m_readingAhead = false;
    m_readFromFile = 0;
    m_runDone = 0;
    m_order.clear();
    m_nextInOrder = 0;
    m_searched.clear();
    m_searchedCount = 0;
    m_query = TextQuery();
    emit aboutToClear();
    m_hits.clear();
    emit cleared();
}

void BookSearch::start(const TextQuery& query, int first) {
    clear();
    prepare();
    if (query.isEmpty())
        return;
    const int count = int(m_documents.size());
    m_searched.assign(size_t(count), false);
    // The order goes round from `first`: with 5 documents and first 3 it is 3, 4, 0, 1, 2. A first
    // out of range is clamped to the nearest document.
    first = count > 0 ? std::clamp(first, 0, count - 1) : 0;
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back((first + i) % count);
    m_running = true;
    startRun(query, std::move(order));
    // With no documents no result comes back, so finished() is emitted here.
    if (count == 0) {
        m_running = false;
        emit finished();
    }
}

void BookSearch::readAhead() {
    // Nothing starts while a search runs or still holds a query, because startRun() would replace
    // m_query and the run number.
    if (m_running || m_readingAhead || !m_query.isEmpty())
        return;
    prepare();
    std::vector<int> order;
    for (int d = 0; d < int(m_documents.size()); ++d) {
        if (!m_texts[size_t(d)])
            order.push_back(d);
    }
    if (order.empty())
        return;
    m_readingAhead = true;
    startRun(TextQuery(), std::move(order));
}

void BookSearch::startRun(const TextQuery& query, std::vector<int> order) {
    ++m_run;
    m_query = query;
    m_order = std::move(order);
    m_nextInOrder = 0;
    m_readFromFile = 0;
    m_runDone = 0;
    // The worker is made once and lives on m_thread until the destructor; the thread's event loop
    // runs the jobs that searchOnThread() posts to it.
    if (!m_worker) {
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    }
    feed();
}

QByteArray BookSearch::documentData(int document) const {
    const QString& name = m_documents[size_t(document)].fileName;
    // Empty data for an encrypted or missing entry makes the thread mark the document unreadable,
    // so it counts as searched with no hits.
    QByteArray data;
    // Content the reader cannot show has nothing to find either.
    if (!m_book.archive() || m_book.encryption().of(name) == EntryEncryption::Other ||
        m_book.archive()->isEncrypted(name))
        return data;
    QBuffer stream(&data);
    stream.open(QIODevice::WriteOnly);
    try {
        // Extraction is capped one byte past the content-document limit. A failure gives empty
        // data instead of an exception, so one bad entry does not stop the search.
        m_book.archive()->extractToStream(name, stream, XmlLimits::contentDocument().maxBytes + 1);
    } catch (const EError&) {
        data.clear();
    }
    return data;
}

void BookSearch::feed() {
    if (m_book.generation() != m_generation) {
        clear(); // another book was opened: these hits are not in it
        return;
    }
    while ((m_running || m_readingAhead) && m_nextInOrder < int(m_order.size())) {
        const int document = m_order[size_t(m_nextInOrder)];
        const bool kept = m_texts[size_t(document)] != nullptr;
        // Kept texts are posted without limit, since they need no archive read. Documents read
        // from the file stop at MaxOnThread in flight, and documentSearched() calls feed() again
        // as each one returns.
        if (!kept && m_readFromFile >= MaxOnThread)
            break;
        ++m_nextInOrder;
        if (!kept)
            ++m_readFromFile;
        // The archive is read here, on this thread; only parsing and matching happen on the
        // worker.
        searchOnThread(document, kept ? QByteArray() : documentData(document));
    }
}

void BookSearch::searchOnThread(int document, const QByteArray& data) {
    QSet<QString> anchors;
    for (const auto& [anchor, chapter] : m_chapterStarts[size_t(document)]) {
        if (!anchor.isEmpty())
            anchors.insert(anchor);
    }
    // The job records the run, the generation and any kept text now; the worker reads only these
    // copies and the atomic m_run.
    Result job{m_run, m_generation, document, !m_texts[size_t(document)], m_texts[size_t(document)],
               {}};
    QMetaObject::invokeMethod(m_worker, [this, job, data, anchors, query = m_query]() mutable {
        // A document still read when another run began is read all the same: its text is kept.
        if (job.run != m_run && !job.fromFile)
            return;
        if (!job.text) {
            auto read = std::make_shared<DocumentText>();
            read->readable = !data.isEmpty() && readReaderText(data, read->text, anchors);
            if (read->readable)
                read->loose = FoldedText(read->text.text, false, read->text.unsearched);
            job.text = std::move(read);
        }
        // A text read for a stale run is still built, so that documentSearched() can keep it, but
        // it is not searched.
        if (job.run == m_run && job.text->readable && !query.isEmpty()) {
            const ReaderText& text = job.text->text;
            job.hits = query.options().matchCase
                           ? hitsIn(text, query, job.document)
                           : hitsIn(text, query, job.text->loose, job.document);
        }
        // The result is posted back to this object, so documentSearched() runs on its thread,
        // never at the same time as feed() or clear().
        QMetaObject::invokeMethod(this, [this, job] { documentSearched(job); });
    });
}

std::vector<BookHit> BookSearch::hitsIn(const ReaderText& text, const TextQuery& query,
                                        int document) {
    return hitsIn(text, query, FoldedText(text.text, query.options().matchCase, text.unsearched),
                  document);
}

std::vector<BookHit> BookSearch::hitsIn(const ReaderText& text, const TextQuery& query,
                                        const FoldedText& folded, int document) {
    std::vector<BookHit> hits;
    for (const TextMatch& match : query.findIn(text, folded)) {
        BookHit hit;
        hit.document = document;
        hit.place = text.placeAt(match.start);
        hit.endPlace = text.placeAt(match.end);
        hit.textStart = match.start;
        hit.textEnd = match.end;
        hits.push_back(std::move(hit));
    }
    return hits;
}

void BookSearch::keep(const Result& result) {
    SearchDocument& document = m_documents[size_t(result.document)];
    // The title is taken even when the text is not kept, so chapterCaption() can still name the
    // document.
    document.title = result.text->text.title;
    const qint64 size = result.text->text.text.size();
    // A text already kept is not stored twice, and one that would push the total past the budget
    // is not kept; it is read from the file again next time.
    if (m_texts[size_t(result.document)] || m_keptCharacters + size > m_maxKeptCharacters)
        return;
    m_texts[size_t(result.document)] = result.text;
    m_keptCharacters += size;
}

void BookSearch::documentSearched(const Result& result) {
    if (result.generation != m_generation || m_book.generation() != m_generation)
        return; // of a book open before
    // Texts are kept before the run check, so reading done for a replaced run is not wasted.
    if (result.fromFile)
        keep(result);
    // startRun() reset m_readFromFile and m_runDone for the new run, so a stale result must not
    // touch them.
    if (result.run != m_run)
        return;
    if (result.fromFile)
        --m_readFromFile;
    ++m_runDone;
    if (m_readingAhead) {
        if (m_runDone == int(m_order.size()))
            m_readingAhead = false;
        else
            feed();
        return;
    }
    std::vector<BookHit> found = result.hits;
    assignChapters(found, result.text->text.anchors);
    // This is checked after keep(): when a text did not fit the budget, each hit stores its
    // context, because contextOf() cannot rebuild it later.
    if (!m_texts[size_t(result.document)]) {
        // Its text is not kept: the words around each hit are.
        for (BookHit& hit : found)
            hit.context = matchContext(result.text->text.text, {hit.textStart, hit.textEnd},
                                       ContextWidth, hit.foundAt);
    }
    if (!found.empty()) {
        // The hits go before the first hit of any later document. With hits of documents 1 and 4
        // present, document 2's hits go between them, whatever order the documents were searched
        // in.
        const auto at =
            std::lower_bound(m_hits.begin(), m_hits.end(), BookPlace{result.document, 0}, before);
        const int first = int(at - m_hits.begin());
        emit hitsAboutToBeInserted(first, int(found.size()));
        m_hits.insert(m_hits.begin() + first, std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
        emit hitsInserted(first, int(found.size()));
    }
    m_searched[size_t(result.document)] = true;
    ++m_searchedCount;
    if (m_searchedCount == int(m_documents.size()))
        m_running = false;
    emit progressed();
    if (!m_running) {
        emit finished();
        return;
    }
    feed();
}

QString BookSearch::contextOf(const BookHit& hit, int& foundAt) const {
    // A stored context comes first; otherwise the context is rebuilt from the kept text. When
    // neither exists, the context is empty and foundAt is 0.
    if (!hit.context.isEmpty()) {
        foundAt = hit.foundAt;
        return hit.context;
    }
    const auto& text = m_texts[size_t(hit.document)];
    foundAt = 0;
    return text ? matchContext(text->text.text, {hit.textStart, hit.textEnd}, ContextWidth, foundAt)
                : QString();
}

QString BookSearch::foundTextOf(const BookHit& hit) const {
    int foundAt = 0;
    return contextOf(hit, foundAt).mid(foundAt, hit.textEnd - hit.textStart);
}

void BookSearch::assignChapters(std::vector<BookHit>& hits,
                                const QHash<QString, int>& anchors) const {
    if (hits.empty())
        return;
    const int document = hits.front().document;
    // The chapters that start in the document, by their place; an anchor that is not there
    // counts from the start.
    std::vector<std::pair<int, int>> starts;
    for (const auto& [anchor, chapter] : m_chapterStarts[size_t(document)])
        starts.emplace_back(anchor.isEmpty() ? 0 : anchors.value(anchor, 0), chapter);
    // The stable sort keeps contents order among chapters at one place, so the last of them wins
    // below. Example: starts (30, chapter 4) and (120, chapter 5): a hit at 10 keeps
    // m_chapterBefore, one at 50 gets 4, and one at 130 gets 5.
    std::stable_sort(starts.begin(), starts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (BookHit& hit : hits) {
        hit.chapter = m_chapterBefore[size_t(document)];
        for (const auto& [place, chapter] : starts) {
            if (place > hit.place)
                break;
            hit.chapter = chapter;
        }
    }
}

bool BookSearch::allSearched(int first, int last) const {
    // An empty range (first > last) counts as searched.
    for (int d = std::max(0, first); d <= last && d < int(m_searched.size()); ++d) {
        if (!m_searched[size_t(d)])
            return false;
    }
    return true;
}

BookSearch::Next BookSearch::next(BookPlace from, bool inclusive, bool forward) const {
    const int count = int(m_documents.size());
    if (m_query.isEmpty())
        return {-1, true, false};
    if (forward) {
        // Hits are in reading order: those before `from` come first.
        const auto at = std::partition_point(m_hits.begin(), m_hits.end(), [&](const BookHit& h) {
            return inclusive ? h.start() < from : !(from < h.start());
        });
        if (at != m_hits.end())
            return allSearched(from.document, at->document)
                       ? Next{int(at - m_hits.begin()), true, false}
                       : Next{};
        if (!allSearched(from.document, count - 1))
            return {};
        if (m_hits.empty())
            return {-1, allSearched(0, count - 1), false};
        // Wrapping to the first hit needs every document from the start up to that hit searched.
        return allSearched(0, m_hits.front().document) ? Next{0, true, true} : Next{};
    }
    const auto after = std::partition_point(m_hits.begin(), m_hits.end(), [&](const BookHit& h) {
        return inclusive ? !(from < h.start()) : h.start() < from;
    });
    if (after != m_hits.begin()) {
        const int hit = int(after - m_hits.begin()) - 1;
        return allSearched(m_hits[size_t(hit)].document, from.document) ? Next{hit, true, false}
                                                                        : Next{};
    }
    if (!allSearched(0, from.document))
        return {};
    if (m_hits.empty())
        return {-1, allSearched(0, count - 1), false};
    // Wrapping back to the last hit needs every document from that hit to the end searched.
    return allSearched(m_hits.back().document, count - 1) ? Next{int(m_hits.size()) - 1, true, true}
                                                          : Next{};
}
