#pragma once

#include <QAbstractListModel>

class BookSearch;
class PageTable;

/// The hits of the book search as a list, in reading order: the words around each hit, its
/// chapter and its page. Rows come as documents are searched; pages follow the page table,
/// so they stay right while the book is counted and after it is paged again.
class SearchHitModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ChapterRole = Qt::UserRole + 1, ///< the chapter's caption
        PageRole,                       ///< the page number; 0 while it is not known
        FoundAtRole,                    ///< where the hit starts in the display text
        FoundLengthRole,                ///< its length there
    };

    /// `search` and `pages` must outlive the model.
    SearchHitModel(const BookSearch& search, const PageTable& pages, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// How many hits there are ("37 matches"), and whether more may come.
    QString countText() const;

signals:
    /// The count changed.
    void countChanged();

private:
    void pagesChanged();

    const BookSearch& m_search;
    const PageTable& m_pages;
};
