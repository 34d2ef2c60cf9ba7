#pragma once

#include <QChar>
#include <QLineEdit>
#include <QString>

/// The page box shows "page / pages" and takes a page number typed by the user.

/// The box's text for the pages `first` to `last` shown (one page when they are equal, "12-13"
/// for two side by side) of `count`. A page that has no number (not counted yet, or outside the
/// reading order) shows as "-". While the book is still being counted, `growing` marks the
/// count as the pages known so far ("3 / 57+").
QString pageBoxText(int first, int last, int count, bool growing = false);

/// True for the characters the box accepts as typed: none above the digit 9, so letters are
/// dropped while digits, blanks and the slash pass.
bool pageBoxAcceptsChar(QChar c);

/// The page the user asks for with `text` (the first number before a "/" or a "-", blanks
/// trimmed); `current` when that is not a whole number.
int pageFromBoxText(const QString& text, int current);

/// The widest text the box shows for a book of `count` pages: two pages side by side, the last
/// two, while the count still grows ("9999-10000 / 10000+").
QString widestPageBoxText(int count);

/// The box itself, shown in the tool bar. It is wide enough for the widest text it can show for
/// the book, in its font: it takes that width when the book's count gains a digit and when its
/// font changes, and keeps it while the numbers change, so that it does not jump as the pages
/// turn.
class PageBox : public QLineEdit {
    Q_OBJECT
public:
    /// A box at least `leastHeight` pixels high (the height of the buttons beside it).
    explicit PageBox(int leastHeight = 0, QWidget* parent = nullptr);

    /// Shows the pages `first` to `last` of `count` (see pageBoxText).
    void showPages(int first, int last, int count, bool growing);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitSize();

    int m_leastHeight = 0;
    /// The count the box's width is made for: at least the pages of a middling book, so that
    /// the box does not grow at once as the first pages are counted.
    int m_widthCount = 0;
};
