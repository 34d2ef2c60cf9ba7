/*
 * Builds the Preferences form from a starting TextChoice and keeps the page in step with it while
 * the dialog is open. Each combo box stores the value it stands for as item data, so choice()
 * reads the whole state back from the widgets alone. Every edit runs tellChange, which emits
 * changed only when the choice differs from m_told, the last one announced. A reject announces
 * m_start again when a different choice was told.
 */
#include "app/PreferencesDialog.h"

#include "viewer/Zoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

/// Selects the entry whose data is `value`; false when there is none.
bool selectData(QComboBox* box, const QVariant& value) {
    const int i = box->findData(value);
    // An unmatched value leaves the box on its current entry, which after filling is the first one
    // added.
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    return true;
}

QComboBox* comboBox(const QString& name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    return box;
}

} // namespace

QString zoomPercent(float zoom) {
    // A zoom of 1.15f times 100 rounds to 115, giving "115%".
    return QStringLiteral("%1%").arg(std::lround(double(zoom) * 100));
}

QList<float> PreferencesDialog::zoomSteps() {
    QList<float> steps = {1.0f};
    // The loop ends when zoomStep no longer returns a smaller zoom; prepending each step keeps the
    // list in ascending order.
    for (float z = zoomStep(1.0f, ZoomOutFactor); z < steps.first(); z = zoomStep(z, ZoomOutFactor))
        steps.prepend(z);
    // Likewise upward: each step is appended for as long as it is larger than the last.
    for (float z = zoomStep(1.0f, ZoomInFactor); z > steps.last(); z = zoomStep(z, ZoomInFactor))
        steps.append(z);
    return steps;
}

PreferencesDialog::PreferencesDialog(const TextChoice& choice, QWidget* parent)
    : QDialog(parent), m_start(choice), m_told(choice) {
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(tr("Preferences"));

    fontBox = comboBox(QStringLiteral("fontBox"));
    fillFonts(choice.text.font);
    sizeBox = comboBox(QStringLiteral("sizeBox"));
    fillSizes(choice.zoom);

    lineSpacingBox = comboBox(QStringLiteral("lineSpacingBox"));
    // 0.0 stands for the book's own spacing, and choice() reports it as such.
    lineSpacingBox->addItem(tr("The book's own"), 0.0);
    for (double spacing : TextSettings::lineSpacings())
        lineSpacingBox->addItem(QString::number(spacing), spacing);
    selectData(lineSpacingBox, choice.text.lineSpacing);

    marginsBox = comboBox(QStringLiteral("marginsBox"));
    marginsBox->addItem(tr("Narrow"), int(PageMargins::Narrow));
    marginsBox->addItem(tr("Normal"), int(PageMargins::Normal));
    marginsBox->addItem(tr("Wide"), int(PageMargins::Wide));
    selectData(marginsBox, int(choice.text.margins));

    justificationBox = comboBox(QStringLiteral("justificationBox"));
    justificationBox->addItem(tr("The book's own"), int(Justification::Book));
    justificationBox->addItem(tr("On"), int(Justification::On));
    justificationBox->addItem(tr("Off"), int(Justification::Off));
    selectData(justificationBox, int(choice.text.justification));

    hyphenationBox = new QCheckBox(tr("Hyphenate words in the book's language"));
    hyphenationBox->setObjectName(QStringLiteral("hyphenationBox"));
    hyphenationBox->setChecked(choice.text.hyphenation);

    auto* form = new QFormLayout;
    form->addRow(tr("&Font:"), fontBox);
    form->addRow(tr("&Size:"), sizeBox);
    form->addRow(tr("&Line spacing:"), lineSpacingBox);
    form->addRow(tr("&Margins:"), marginsBox);
    form->addRow(tr("&Justification:"), justificationBox);
    form->addRow(QString(), hyphenationBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected only after every box is filled and set, so building the dialog emits no changed.
    for (QComboBox* box : {fontBox, sizeBox, lineSpacingBox, marginsBox, justificationBox})
        connect(box, &QComboBox::currentIndexChanged, this, &PreferencesDialog::tellChange);
    connect(hyphenationBox, &QCheckBox::toggled, this, &PreferencesDialog::tellChange);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Cancel, Esc and closing the window all reject the dialog; the starting choice goes out again
    // only if a different one was told in the meantime.
    connect(this, &QDialog::rejected, this, [this] {
        if (m_told != m_start) {
            m_told = m_start;
            emit changed(m_start);
        }
    });
}

void PreferencesDialog::fillFonts(const QString& chosen) {
    // An empty family means the book's own font; the two generic families follow it, then a
    // separator.
    fontBox->addItem(tr("The book's own"), QString());
    fontBox->addItem(tr("Serif"), QStringLiteral("serif"));
    fontBox->addItem(tr("Sans-serif"), QStringLiteral("sans-serif"));
    fontBox->insertSeparator(fontBox->count());
    for (const QString& family : QFontDatabase::families()) {
        // Families that QFontDatabase marks as private are left out of the list.
        if (!QFontDatabase::isPrivateFamily(family))
            fontBox->addItem(family, family);
    }
    // A font chosen on another machine, or removed since, stays the choice: the page falls
    // back to another font meanwhile.
    if (!selectData(fontBox, chosen)) {
        // A chosen family X that is not listed gets an entry "X (not installed)" at the end, with
        // X as its data, so choice() still returns X.
        fontBox->addItem(tr("%1 (not installed)").arg(chosen), chosen);
        fontBox->setCurrentIndex(fontBox->count() - 1);
    }
}

void PreferencesDialog::fillSizes(float chosen) {
    QList<float> steps = zoomSteps();
    // A size kept from outside the steps is offered as it is.
    if (!steps.contains(chosen)) {
        steps.append(chosen);
        std::sort(steps.begin(), steps.end());
    }
    for (float zoom : steps)
        sizeBox->addItem(zoomPercent(zoom), zoom);
    // chosen is among the items now, so it is the entry selected.
    selectData(sizeBox, chosen);
}

TextChoice PreferencesDialog::choice() const {
    TextChoice c;
    c.text.font = fontBox->currentData().toString();
    c.text.lineSpacing = lineSpacingBox->currentData().toDouble();
    // The int stored as item data is cast back to the enum it was made from.
    c.text.margins = PageMargins(marginsBox->currentData().toInt());
    c.text.justification = Justification(justificationBox->currentData().toInt());
    c.text.hyphenation = hyphenationBox->isChecked();
    c.zoom = sizeBox->currentData().toFloat();
    return c;
}

void PreferencesDialog::tellChange() {
    const TextChoice now = choice();
    // The choice is compared with the last one told, not the starting one, so returning to the
    // start after a change emits again.
    if (now == m_told)
        return;
    m_told = now;
    emit changed(now);
}
