/*
 * Presents the hits of a BookSearch as rows of a list model without holding any data of its own.
 * The search's insert and clear signals are mapped onto Qt's row insertion and model reset, so
 * views stay in step as hits arrive. Changes to the page table refresh the page shown in every
 * row, and the count text is rebuilt whenever the search reports progress.
 */
#include "app/SearchHitModel.h"

#include "book/BookSearch.h"
#include "book/PageTable.h"

SearchHitModel::SearchHitModel(const BookSearch& search, const PageTable& pages, QObject* parent)
    : QAbstractListModel(parent), m_search(search), m_pages(pages) {
    connect(&search, &BookSearch::hitsAboutToBeInserted, this,
            [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
    connect(&search, &BookSearch::hitsInserted, this, [this] { endInsertRows(); });
    connect(&search, &BookSearch::aboutToClear, this, [this] { beginResetModel(); });
    connect(&search, &BookSearch::cleared, this, [this] {
        endResetModel();
        // countChanged is emitted after the reset, so anyone reading the count sees the emptied
        // list.
        emit countChanged();
    });
    connect(&search, &BookSearch::progressed, this, &SearchHitModel::countChanged);
    connect(&search, &BookSearch::finished, this, &SearchHitModel::countChanged);
    connect(&pages, &PageTable::changed, this, &SearchHitModel::pagesChanged);
    connect(&pages, &PageTable::placesChanged, this, &SearchHitModel::pagesChanged);
}

int SearchHitModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_search.hits().size());
}

QVariant SearchHitModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const BookHit& hit = m_search.hits()[size_t(index.row())];
    // contextOf sets foundAt to where the hit starts in the words it returns.
    int foundAt = 0;
    switch (role) {
    case Qt::DisplayRole:
        return m_search.contextOf(hit, foundAt);
    case Qt::ToolTipRole: {
        const int page = m_search.pageOf(hit, m_pages);
        // While the page is not known (0), only the chapter is shown.
        const QString where = page > 0
                                  ? tr("%1, page %2").arg(m_search.chapterCaption(hit)).arg(page)
                                  : m_search.chapterCaption(hit);
        return where + u'\n' + m_search.contextOf(hit, foundAt);
    }
    case ChapterRole:
        return m_search.chapterCaption(hit);
    case PageRole:
        return m_search.pageOf(hit, m_pages);
    case FoundAtRole:
        // contextOf is called here only for the offset; the words are discarded.
        m_search.contextOf(hit, foundAt);
        return foundAt;
    case FoundLengthRole:
        return hit.textEnd - hit.textStart;
    default:
        return {};
    }
}

QString SearchHitModel::countText() const {
    const int count = rowCount();
    // With no query the label is blank, whatever the count.
    if (m_search.query().isEmpty())
        return QString();
    const QString text = count == 0   ? tr("No matches")
                         : count == 1 ? tr("1 match")
                                      : tr("%1 matches").arg(count);
    if (!m_search.isRunning())
        return text;
    // While the search runs and 3 hits have been found, the text is "Searching… 3 matches".
    return count == 0 ? tr("Searching…") : tr("Searching… %1").arg(text);
}

void SearchHitModel::pagesChanged() {
    // Only the page and the tool tip depend on the page table, so just those two roles are
    // refreshed, over all rows.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {PageRole, Qt::ToolTipRole});
}
