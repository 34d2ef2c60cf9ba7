#pragma once

#include "book/TextQuery.h"

#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QLineEdit;

/// What the reader asks the Find box for.
struct FindRequest {
    QString text;
    SearchOptions options;
};

/// The Find box: the text to look for and how it must match. Modal; the text comes selected,
/// so typing replaces it.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(const FindRequest& initial, QWidget* parent = nullptr);

    FindRequest request() const;

    /// Shows the box over `parent`; nothing when it is cancelled.
    static std::optional<FindRequest> ask(QWidget* parent, const FindRequest& initial);

private:
    void fitTitle();

    QLineEdit* m_text = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
};
