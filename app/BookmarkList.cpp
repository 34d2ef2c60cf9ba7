/*
 * Shows one book file's bookmarks in a list widget, ordered by page, while m_bookmarks keeps them
 * in the order they were added. Each item stores its bookmark's index under IndexRole, so clicks
 * and removal map an item back to its bookmark whatever its row. setBook, add and removeSelected
 * each clear m_shownPages before calling refreshPages, which forces a rebuild, and then emit
 * listChanged. add and removeSelected also write the whole list back through BookmarkStore.
 */
#include "app/BookmarkList.h"

#include <algorithm>
#include <climits>

namespace {

// Holds the bookmark's index in m_bookmarks, which differs from the item's row once the items are
// sorted by page.
constexpr int IndexRole = Qt::UserRole;

} // namespace

BookmarkList::BookmarkList(std::function<int(const Bookmark&)> pageOf, QWidget* parent)
    : QListWidget(parent), m_pageOf(std::move(pageOf)) {
    setObjectName(QStringLiteral("bookmarkList"));
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    // The index is range-checked so that an item holding an index that m_bookmarks no longer has
    // emits nothing.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int i = item->data(IndexRole).toInt();
        if (i >= 0 && i < m_bookmarks.size())
            emit chosen(m_bookmarks.at(i));
    });
    // Activation (Enter or double-click) is forwarded as itemClicked, so it emits chosen through
    // the same lambda.
    connect(this, &QListWidget::itemActivated, this, &QListWidget::itemClicked);
}

void BookmarkList::setBook(const QString& bookPath) {
    m_bookPath = bookPath;
    m_bookmarks = bookPath.isEmpty() ? QList<Bookmark>() : BookmarkStore().read(bookPath);
    m_shownPages.clear();
    QListWidget::clear();
    refreshPages();
    emit listChanged();
}

void BookmarkList::add(const Bookmark& bookmark) {
    if (m_bookPath.isEmpty())
        return;
    for (const Bookmark& b : m_bookmarks)
        if (b.documentUrl == bookmark.documentUrl && qFuzzyCompare(1 + b.place, 1 + bookmark.place))
            return;
    m_bookmarks.append(bookmark);
    m_shownPages.clear();
    save();
    refreshPages();
    emit listChanged();
}

bool BookmarkList::hasSelection() const {
    return currentItem() && currentItem()->isSelected();
}

bool BookmarkList::removeSelected() {
    if (!hasSelection())
        return false;
    const int i = currentItem()->data(IndexRole).toInt();
    if (i < 0 || i >= m_bookmarks.size())
        return false;
    m_bookmarks.removeAt(i);
    m_shownPages.clear();
    save();
    refreshPages();
    emit listChanged();
    return true;
}

void BookmarkList::refreshPages() {
    // In page order; a bookmark whose document is not counted (or gone) goes last.
    QList<std::pair<int, int>> order;
    QList<int> pages;
    for (int i = 0; i < m_bookmarks.size(); ++i) {
        const int page = m_pageOf(m_bookmarks.at(i));
        pages.append(page);
        // A page of 0 or less sorts as INT_MAX, so it goes last. With pages {5, 0, 3} for
        // bookmarks 0, 1 and 2, the sorted order is bookmark 2, then 0, then 1; stable_sort keeps
        // equal pages in their added order.
        order.append({page > 0 ? page : INT_MAX, i});
    }
    // Called as every page turns: the list is only built again when a number changed.
    if (pages == m_shownPages && count() == m_bookmarks.size())
        return;
    m_shownPages = pages;
    std::stable_sort(order.begin(), order.end());
    // The selection is remembered by bookmark index, not by row, and restored on the rebuilt item
    // holding that index.
    const int selected = currentItem() ? currentItem()->data(IndexRole).toInt() : -1;
    clear();
    for (const auto& [page, i] : order) {
        const Bookmark& b = m_bookmarks.at(i);
        // A bookmark without a page shows an em dash in place of its number.
        const QString number = page == INT_MAX ? QStringLiteral("\u2014") : QString::number(page);
        // The first line shows the chapter when there is one, else the caption. When both exist,
        // the caption follows on a second line.
        QString text =
            QStringLiteral("%1  %2").arg(number, b.chapter.isEmpty() ? b.caption : b.chapter);
        if (!b.chapter.isEmpty() && !b.caption.isEmpty())
            text += QStringLiteral("\n") + b.caption;
        auto* item = new QListWidgetItem(text, this);
        item->setData(IndexRole, i);
        item->setToolTip(b.caption);
        if (i == selected)
            setCurrentItem(item);
    }
}

void BookmarkList::save() {
    BookmarkStore().write(m_bookPath, m_bookmarks);
}
