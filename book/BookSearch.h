#pragma once

#include "book/TextQuery.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <compare>
#include <memory>
#include <vector>

class Book;
class PageTable;
struct ReaderText;

/// A document the search reads: those of the reading order, in that order, then the ones
/// outside it that the table of contents leads to.
struct SearchDocument {
    QString url;        ///< the document's URL, without a fragment
    QString fileName;   ///< its entry in the archive
    bool paged = false; ///< in the reading order, so it has pages
    /// Its title, once it is searched: what a hit is said to be in when no entry of the table
    /// of contents comes before it.
    QString title;
};

/// An entry of the table of contents, under which hits fall.
struct SearchChapter {
    QString caption;
    int entry = -1; ///< the index of its entry in the book's entry list
};

/// A point in the book: a place (see ReaderText) in one of the search's documents.
struct BookPlace {
    int document = 0;
    int place = 0;

    auto operator<=>(const BookPlace&) const = default;
};

/// One occurrence of the text searched for.
struct BookHit {
    int document = 0; ///< the index of its document in BookSearch::documents()
    int place = 0;    ///< where it starts in the document
    int endPlace = 0; ///< where it ends
    /// The last entry of the table of contents before it (an index in chapters()); -1 when
    /// none comes before it.
    int chapter = -1;
    /// Where it is in the reader's text of its document (see ReaderText::text).
    int textStart = 0;
    int textEnd = 0;
    /// The words around it, kept only when the search does not keep its document's text:
    /// the hit itself from `foundAt` on.
    QString context;
    int foundAt = 0;

    BookPlace start() const { return {document, place}; }
};

/// Finds every occurrence of a text in the open book, without a view: each document is read
/// from the archive and its text searched on a thread of its own, so reading goes on
/// meanwhile. Hits are kept in reading order; the search starts with a document of the
/// caller's choice (the one being read) and goes round the book from there.
class BookSearch : public QObject {
    Q_OBJECT
public:
    /// `book` must outlive the search.
    explicit BookSearch(const Book& book, QObject* parent = nullptr);
    ~BookSearch() override;

    /// Searches the open book for `query`, from the document `first` round to the one before
    /// it. The hits of the search before are dropped first.
    void start(const TextQuery& query, int first = 0);
    /// Reads the text of every document of the open book on the thread, unless there is a
    /// search or the text is read: a search then needs no document from the book file.
    void readAhead();
    /// True while readAhead() reads.
    bool isReadingAhead() const { return m_readingAhead; }
    /// Ends the search and drops its hits.
    void clear();
    /// Reads the documents and chapters of the open book, unless they are read already.
    void prepare();
    /// True when the documents are those of the book open now.
    bool isOfOpenBook() const;

    const TextQuery& query() const { return m_query; }
    /// True from start() until every document is searched.
    bool isRunning() const { return m_running; }
    /// True when every document has been searched for the query.
    bool isComplete() const;
    /// The generation (see Book) of the book searched.
    quint64 bookGeneration() const { return m_generation; }

    /// The documents of the book searched (read when a search starts on another book).
    const std::vector<SearchDocument>& documents() const { return m_documents; }
    /// The index of the document of `url` (a fragment, escapes and ASCII letter case do not
    /// matter); -1 when the search does not read it.
    int documentOf(const QString& url) const;
    const std::vector<SearchChapter>& chapters() const { return m_chapters; }
    /// The hits found so far, in reading order.
    const std::vector<BookHit>& hits() const { return m_hits; }
    /// The documents searched so far.
    int searchedCount() const { return m_searchedCount; }
    /// The caption of the chapter of `hit`, or of its document when no chapter comes before it.
    QString chapterCaption(const BookHit& hit) const;
    /// The page of `table` that holds `hit`; 0 when its document has no pages (yet).
    int pageOf(const BookHit& hit, const PageTable& table) const;
    /// The words around `hit`; `foundAt` receives where the hit starts in them.
    QString contextOf(const BookHit& hit, int& foundAt) const;
    /// The text of the book that `hit` covers.
    QString foundTextOf(const BookHit& hit) const;

    /// The hit to go to from `from`, going forward or back.
    struct Next {
        int hit = -1;         ///< the index of the hit; -1 when there is none
        bool known = false;   ///< false while the documents in between are not searched yet
        bool wrapped = false; ///< went on from the other end of the book to find it
    };
    /// Forward: the first hit at or after `from` (after it when not `inclusive`), going on
    /// from the start of the book after its end. Back: the last hit before `from` (or at it
    /// when `inclusive`), going on from the end after the start. One round at most.
    Next next(BookPlace from, bool inclusive, bool forward) const;

    /// Searches `text` the way each document is searched; for the tests and the fuzzer.
    static std::vector<BookHit> hitsIn(const ReaderText& text, const TextQuery& query,
                                       int document);
    static std::vector<BookHit> hitsIn(const ReaderText& text, const TextQuery& query,
                                       const FoldedText& folded, int document);
    /// The characters of text a search keeps at most, over all documents: a search in the
    /// documents beyond reads them from the book file again.
    static constexpr qint64 MaxKeptCharacters = 24 * 1024 * 1024;
    /// Keeps at most `characters` of text from now on instead.
    void setMaxKeptCharacters(qint64 characters) { m_maxKeptCharacters = characters; }

signals:
    /// Hits [first, first + count) are about to be inserted, or were.
    void hitsAboutToBeInserted(int first, int count);
    void hitsInserted(int first, int count);
    /// The hits are about to be dropped, or were.
    void aboutToClear();
    void cleared();
    /// Another document was searched.
    void progressed();
    /// Every document is searched.
    void finished();

private:
    struct DocumentText;
    struct Result;
    void readChapters();
    /// Starts a run over `order` (documents); a run with an empty query only reads.
    void startRun(const TextQuery& query, std::vector<int> order);
    /// Hands the next documents to the thread: those whose text is kept at once, the others
    /// read from the book file while few are on the thread.
    void feed();
    QByteArray documentData(int document) const;
    void searchOnThread(int document, const QByteArray& data);
    void documentSearched(const Result& result);
    void keep(const Result& result);
    void assignChapters(std::vector<BookHit>& hits, const QHash<QString, int>& anchors) const;
    bool allSearched(int first, int last) const;

    const Book& m_book;
    quint64 m_generation = 0;
    bool m_bookRead = false;
    std::vector<SearchDocument> m_documents;
    QHash<QString, int> m_documentIndex;
    std::vector<SearchChapter> m_chapters;
    /// For each document, the chapters that start in it: their anchor (empty for its start),
    /// chapter index, in the order of the table of contents.
    std::vector<std::vector<std::pair<QString, int>>> m_chapterStarts;
    /// For each document, the chapter that goes on at its start.
    std::vector<int> m_chapterBefore;

    TextQuery m_query;
    std::vector<BookHit> m_hits;
    std::vector<bool> m_searched;
    int m_searchedCount = 0;
    std::vector<int> m_order; ///< the documents in the order they are searched
    int m_nextInOrder = 0;
    int m_readFromFile = 0; ///< documents read from the book file and on the thread
    int m_runDone = 0;      ///< documents of the run done
    bool m_running = false;
    bool m_readingAhead = false;
    /// The reader's text of each document and its folded form, once read; kept while the
    /// book is open, up to MaxKeptCharacters.
    std::vector<std::shared_ptr<const DocumentText>> m_texts;
    qint64 m_keptCharacters = 0;
    qint64 m_maxKeptCharacters = MaxKeptCharacters;
    /// Counts the searches, so that the thread drops work of one that was replaced.
    std::atomic<quint64> m_run{0};
    QThread m_thread;
    QObject* m_worker = nullptr;
};
