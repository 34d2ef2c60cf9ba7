#pragma once

#include "viewer/TextSettings.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;

/// The reader's text settings and the size of the text, as the Preferences dialog shows them.
struct TextChoice {
    TextSettings text;
    float zoom = 1.0f;

    bool operator==(const TextChoice&) const = default;
};

/// The Preferences dialog: the font, the size of the text (the zoom's steps, in per cent), the
/// line spacing, the margins, justification and hyphenation. Every change is told at once, so
/// the page shown follows the choice while the dialog is open; Cancel tells the choice the
/// dialog started with again.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    /// Starts with `choice`.
    explicit PreferencesDialog(const TextChoice& choice, QWidget* parent = nullptr);

    /// What the dialog shows now.
    TextChoice choice() const;
    /// The zooms the size offers, smallest first: every step from the documents' own size in
    /// and out, within the zoom's limits.
    static QList<float> zoomSteps();

    QComboBox* fontBox = nullptr;
    QComboBox* sizeBox = nullptr;
    QComboBox* lineSpacingBox = nullptr;
    QComboBox* marginsBox = nullptr;
    QComboBox* justificationBox = nullptr;
    QCheckBox* hyphenationBox = nullptr;

signals:
    /// The choice changed; after Cancel, it is the one the dialog started with.
    void changed(const TextChoice& choice);

private:
    void fillFonts(const QString& chosen);
    void fillSizes(float chosen);
    void tellChange();

    TextChoice m_start;
    TextChoice m_told;
};

/// The text size as the dialog shows it: "115%".
QString zoomPercent(float zoom);
