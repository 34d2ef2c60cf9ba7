/*
 * Builds the search tab: a field with two option boxes, a label with the hit count, and a list of
 * hits drawn by HitDelegate. The list shows a SearchHitModel over the given search and page table,
 * which the panel only reads. The panel's signals report what the user asks for: a search when
 * Enter is pressed in the field, and a hit's row when one is chosen. Callers feed the current
 * request back with `setRequest` and the hit being shown with `markHit`.
 */
#include "app/SearchPanel.h"

#include "app/SearchHitModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int Padding = 4;

/// Draws a hit in two lines: its chapter and page, then the words around it with the hit in
/// bold. Where the words do not fit, they are cut around the hit, which always shows.
class HitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics metrics(option.font);
        // Each row is two lines plus three paddings high, so a font 16 pixels high gives 44.
        return {100, 2 * metrics.height() + 3 * Padding};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // The text is cleared so that the style draws only the background and the selection; both
        // lines are then drawn by hand.
        background.text.clear();
        QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorRole text = selected ? QPalette::HighlightedText : QPalette::Text;
        const QRect area = option.rect.adjusted(Padding, Padding, -Padding, -Padding);
        const QFontMetrics metrics(option.font);
        const QRect first(area.left(), area.top(), area.width(), metrics.height());
        const QRect second(area.left(), first.bottom() + Padding, area.width(), metrics.height());
        drawPlace(painter, option, index, first, text);
        // drawPlace sets its own dimmed pen, so the words get the full text color again.
        painter->setPen(option.palette.color(QPalette::Active, text));
        drawWords(painter, option.font, index, second);
        painter->restore();
    }

private:
    static void drawPlace(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index, const QRect& line, QPalette::ColorRole text) {
        QColor dim = option.palette.color(QPalette::Active, text);
        dim.setAlphaF(0.65f);
        painter->setPen(dim);
        const int page = index.data(SearchHitModel::PageRole).toInt();
        // A page that is not yet known (0) shows an ellipsis instead of a number.
        const QString pageText =
            page > 0 ? QObject::tr("page %1").arg(page) : QString(QChar(0x2026));
        const QFontMetrics metrics(option.font);
        const int pageWidth = metrics.horizontalAdvance(pageText);
        painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter, pageText);
        // The page is drawn first, at the right. The chapter gets the width that remains less two
        // paddings, and never a negative width.
        const QString chapter =
            metrics.elidedText(index.data(SearchHitModel::ChapterRole).toString(), Qt::ElideRight,
                               std::max(0, line.width() - pageWidth - 2 * Padding));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, chapter);
    }

    static void drawWords(QPainter* painter, const QFont& font, const QModelIndex& index,
                          const QRect& line) {
        const QString words = index.data().toString();
        const int foundAt = index.data(SearchHitModel::FoundAtRole).toInt();
        const int length = index.data(SearchHitModel::FoundLengthRole).toInt();
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics plain(font);
        const QFontMetrics strong(bold);
        QString before = words.left(foundAt);
        QString found = words.mid(foundAt, length);
        QString after = words.mid(foundAt + length);
        int room = line.width();
        // The hit is fitted first, against the whole line, so it is only cut when it alone is
        // wider than the line.
        found = strong.elidedText(found, Qt::ElideRight, room);
        room -= strong.horizontalAdvance(found);
        // The words before get at most a third of what is left, those after the rest.
        const int beforeWidth = std::min(plain.horizontalAdvance(before), room / 3);
        before = plain.elidedText(before, Qt::ElideLeft, beforeWidth);
        // When almost nothing fits, elidedText can return an ellipsis wider than the limit; in
        // that case the part before is dropped.
        if (plain.horizontalAdvance(before) > beforeWidth)
            before.clear();
        room -= plain.horizontalAdvance(before);
        after = plain.elidedText(after, Qt::ElideRight, std::max(0, room));
        int x = line.left();
        const std::pair<QString, bool> parts[] = {{before, false}, {found, true}, {after, false}};
        for (const auto& [part, isFound] : parts) {
            painter->setFont(isFound ? bold : font);
            const QFontMetrics& metrics = isFound ? strong : plain;
            // Each part starts where the previous one ended and may use the rest of the line.
            painter->drawText(QRect(x, line.top(), line.right() - x + 1, line.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, part);
            x += metrics.horizontalAdvance(part);
        }
    }
};

} // namespace

SearchPanel::SearchPanel(const BookSearch& search, const PageTable& pages, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("searchPanel"));
    // The widgets are created without a parent; the layouts below hand them to the panel.
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(tr("Search the book"));
    m_field->setClearButtonEnabled(true);
    m_matchCase = new QCheckBox(tr("Match case"));
    m_matchCase->setObjectName(QStringLiteral("searchMatchCase"));
    m_wholeWords = new QCheckBox(tr("Whole words"));
    m_wholeWords->setObjectName(QStringLiteral("searchWholeWords"));
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("searchCount"));
    m_model = new SearchHitModel(search, pages, this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("searchHits"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HitDelegate(m_list));
    // Every row has the same size hint, so the list can size all rows from one of them.
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* options = new QHBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWords);
    options->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Padding, Padding, Padding, 0);
    layout->addWidget(m_field);
    layout->addLayout(options);
    layout->addWidget(m_count);
    layout->addWidget(m_list, 1);

    // The request is read from the field and the boxes at the moment Enter is pressed.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { emit searchRequested(request()); });
    connect(m_model, &SearchHitModel::countChanged, this,
            [this] { m_count->setText(m_model->countText()); });
    const auto activate = [this](const QModelIndex& index) {
        if (index.isValid())
            emit hitActivated(index.row());
    };
    connect(m_list, &QListView::clicked, this, activate);
    // Mouse clicks and keyboard activation take the same path, and an invalid index is ignored.
    connect(m_list, &QListView::activated, this, activate);
}

void SearchPanel::setRequest(const FindRequest& request) {
    m_field->setText(request.text);
    m_matchCase->setChecked(request.options.matchCase);
    m_wholeWords->setChecked(request.options.wholeWords);
}

FindRequest SearchPanel::request() const {
    return {m_field->text(), {m_matchCase->isChecked(), m_wholeWords->isChecked()}};
}

void SearchPanel::markHit(int index) {
    const QModelIndex row = m_model->index(index);
    // A row outside the list gives an invalid index, and then nothing changes.
    if (!row.isValid())
        return;
    const QSignalBlocker quiet(m_list);
    m_list->setCurrentIndex(row);
    m_list->scrollTo(row);
}
