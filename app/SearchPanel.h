#pragma once

#include "app/FindDialog.h"

#include <QWidget>

class BookSearch;
class PageTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class SearchHitModel;

/// The "Search" tab beside the contents: a field to search the book, how the text must match,
/// the count of hits and every hit in reading order with its chapter, page and the words
/// around it. A click on a hit goes to it.
class SearchPanel : public QWidget {
    Q_OBJECT
public:
    /// `search` and `pages` must outlive the panel.
    SearchPanel(const BookSearch& search, const PageTable& pages, QWidget* parent = nullptr);

    /// Shows `request` in the field and the option boxes.
    void setRequest(const FindRequest& request);
    FindRequest request() const;
    /// Marks hit `index` as the one shown, without going to it.
    void markHit(int index);

    QLineEdit* field() const { return m_field; }
    QListView* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    SearchHitModel* model() const { return m_model; }

signals:
    /// Enter was pressed in the field.
    void searchRequested(const FindRequest& request);
    /// Hit `index` was clicked (or chosen with Enter).
    void hitActivated(int index);

private:
    QLineEdit* m_field = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
    QLabel* m_count = nullptr;
    QListView* m_list = nullptr;
    SearchHitModel* m_model = nullptr;
};
