#pragma once

#include "app/Bookmarks.h"

#include <QListWidget>
#include <functional>

/// The list of the open book's bookmarks beside the table of contents: each with its page
/// number, its chapter and the first words of its page, in page order. It keeps the bookmarks
/// in the settings as they change.
class BookmarkList : public QListWidget {
    Q_OBJECT
public:
    /// `pageOf` gives a bookmark's page in the book as counted now, 0 when it has none.
    explicit BookmarkList(std::function<int(const Bookmark&)> pageOf, QWidget* parent = nullptr);

    /// Shows the bookmarks kept for the book file `bookPath` (none for an empty path).
    void setBook(const QString& bookPath);
    const QList<Bookmark>& bookmarks() const { return m_bookmarks; }
    /// Adds `bookmark` and keeps the list; a bookmark at the same place is not added twice.
    void add(const Bookmark& bookmark);
    /// Removes the bookmark selected and keeps the list; false when none is selected.
    bool removeSelected();
    bool hasSelection() const;
    /// Shows the page numbers as the book is counted now.
    void refreshPages();

signals:
    /// A bookmark was clicked.
    void chosen(const Bookmark& bookmark);
    /// Bookmarks were shown for another book, added or removed.
    void listChanged();

private:
    void save();

    std::function<int(const Bookmark&)> m_pageOf;
    QString m_bookPath;
    QList<Bookmark> m_bookmarks;
    /// The pages the list shows, by bookmark.
    QList<int> m_shownPages;
};
