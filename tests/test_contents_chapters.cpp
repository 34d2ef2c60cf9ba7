/*
 * Checks that ContentsChapters maps each contents-tree item to the first page of its chapter's
 * document in a PageTable. Items whose link is empty, or whose document the table does not hold
 * yet, get 0. Contents builds five items and owns their entries alongside the chapters list, and
 * url() prefixes each link the way pages are keyed. The tests grow, replace and empty the table
 * and ask starts() again after each change, so nothing earlier may be kept. They then clear the
 * chapters and append a single item.
 */
#include "app/ContentsChapters.h"
#include "book/BookEntry.h"
#include "book/BookUrls.h"
#include "book/PageTable.h"

#include <QTest>
#include <QTreeWidgetItem>
#include <memory>

namespace {

BookEntry entryTo(const QString& href) {
    BookEntry entry;
    entry.href = href;
    return entry;
}

/// Chapters of a contents tree: c1.xhtml, two places in c2.xhtml (its link escaped and in
/// other letter case), a node that leads nowhere, and c3.xhtml.
class Contents {
public:
    Contents() {
        // The empty link is appended with a null entry, which is the case that yields 0;
        // "C%32.xhtml#top" must unescape and fold case to c2.xhtml, dropping its fragment, to get
        // c2's start.
        const QStringList hrefs = {"c1.xhtml", "C%32.xhtml#top", "c2.xhtml#middle", "", "c3.xhtml"};
        for (const QString& href : hrefs) {
            m_entries.push_back(std::make_unique<BookEntry>(entryTo(href)));
            m_items.push_back(std::make_unique<QTreeWidgetItem>());
            chapters.append(m_items.back().get(),
                            href.isEmpty() ? nullptr : m_entries.back().get());
        }
    }
    // The index is cast to size_t unchecked, so it must lie within the five items.
    QTreeWidgetItem* item(int index) const { return m_items[size_t(index)].get(); }

    ContentsChapters chapters;

private:
    std::vector<std::unique_ptr<BookEntry>> m_entries;
    std::vector<std::unique_ptr<QTreeWidgetItem>> m_items;
};

QString url(const QString& href) {
    return BookUrlPrefix + href;
}

} // namespace

class ContentsChaptersTest : public QObject {
    Q_OBJECT
private slots:
    void startsFollowTheCountAsItGrows() {
        Contents contents;
        PageTable pages;
        // An empty table gives 0 for all five items.
        QCOMPARE(contents.chapters.starts(pages), QList<int>({0, 0, 0, 0, 0}));
        pages.appendDocument(url("c1.xhtml"), 3, 100);
        QCOMPARE(contents.chapters.starts(pages), QList<int>({1, 0, 0, 0, 0}));
        pages.appendDocument(url("c2.xhtml"), 2, 100);
        pages.appendDocument(url("c3.xhtml"), 1, 100);
        // c1 takes pages 1 to 3, so c2 starts at 4 for both of its places, and c3, after c2's two
        // pages, starts at 6.
        QCOMPARE(contents.chapters.starts(pages), QList<int>({1, 4, 4, 0, 6}));
    }

    void aReplacedOrEmptiedTableIsTakenAfresh() {
        Contents contents;
        PageTable pages;
        pages.appendDocument(url("c1.xhtml"), 3, 100);
        pages.appendDocument(url("c2.xhtml"), 2, 100);
        QCOMPARE(contents.chapters.starts(pages), QList<int>({1, 4, 4, 0, 0}));
        // A remembered table of as many rows, in which the documents start elsewhere.
        std::vector<PageInfo> rows = {{1, 1, 0, url("c2.xhtml")},
                                      {2, 1, 0, url("c1.xhtml")},
                                      {3, 2, 100, url("c1.xhtml")},
                                      {4, 1, 0, url("c3.xhtml")},
                                      {5, 2, 100, url("c3.xhtml")}};
        pages.assign(rows);
        // In the assigned rows c2 is row 1, c1 is rows 2 and 3, and c3 is rows 4 and 5, so the
        // starts become 2, 1, 1, 0 and 4 although the row count is unchanged.
        QCOMPARE(contents.chapters.starts(pages), QList<int>({2, 1, 1, 0, 4}));
        pages.clear();
        QCOMPARE(contents.chapters.starts(pages), QList<int>({0, 0, 0, 0, 0}));
        pages.appendDocument(url("c3.xhtml"), 1, 100);
        QCOMPARE(contents.chapters.starts(pages), QList<int>({0, 0, 0, 0, 1}));
    }

    void anotherTreeStartsAgain() {
        Contents contents;
        PageTable pages;
        pages.appendDocument(url("c1.xhtml"), 3, 100);
        QCOMPARE(contents.chapters.starts(pages).size(), 5);
        contents.chapters.clear();
        QCOMPARE(contents.chapters.starts(pages), QList<int>());
        BookEntry entry = entryTo("c1.xhtml#end");
        QTreeWidgetItem item;
        contents.chapters.append(&item, &entry);
        QCOMPARE(contents.chapters.starts(pages), QList<int>({1}));
        // Indexes count only the items appended since clear(), so an item from before it is no
        // longer found and gives -1.
        QCOMPARE(contents.chapters.indexOf(&item), 0);
        QCOMPARE(contents.chapters.indexOf(contents.item(0)), -1);
        QCOMPARE(contents.chapters.item(0), &item);
    }
};

QTEST_GUILESS_MAIN(ContentsChaptersTest)
#include "test_contents_chapters.moc"
