/*
 * Loads and saves the reader's view settings as named string values under one key of the settings
 * file, through SettingsStore. Each load reads the file afresh and falls back to a default when
 * the key or value is missing or the file cannot be read. Each save reads the key's current
 * values, overlays the changed ones and writes the whole key back, so values saved by the other
 * functions are kept.
 */
#include "app/ViewSettings.h"

#include "viewer/Zoom.h"

#include <cmath>

namespace {

const QString PageDisplayValue = QStringLiteral("PageDisplay");
const QString ReadModeValue = QStringLiteral("ReadMode");
const QString FontValue = QStringLiteral("Font");
const QString LineSpacingValue = QStringLiteral("LineSpacing");
const QString MarginsValue = QStringLiteral("Margins");
const QString JustificationValue = QStringLiteral("Justification");
const QString HyphenationValue = QStringLiteral("Hyphenation");
const QString ZoomValue = QStringLiteral("Zoom");

/// The value `name` of the view's key; empty when it is not kept or cannot be read.
QString loadValue(const QString& name, const QString& settingsFile) {
    // Both an unreadable file and a missing key give an empty string, which each caller turns into
    // its default.
    const std::optional<SettingsKey> key = SettingsStore(settingsFile).readKey(ViewSettingsKey);
    if (!key || !key->exists)
        return {};
    return key->values.value(name);
}

void saveValues(const SettingsValues& changed, const QString& settingsFile) {
    SettingsStore store(settingsFile);
    const std::optional<SettingsKey> key = store.readKey(ViewSettingsKey);
    // Merging is needed because writeKey replaces the key's whole set of values: writing only
    // `changed` would erase the zoom, the font and the rest.
    if (!key)
        return; // a file that cannot be read is never written over
    SettingsValues values = key->values;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        values.insert(it.key(), it.value());
    store.writeKey(ViewSettingsKey, values);
}

void saveValue(const QString& name, const QString& value, const QString& settingsFile) {
    saveValues({{name, value}}, settingsFile);
}

} // namespace

PageDisplay loadPageDisplay(const QString& settingsFile) {
    return PageLayout::displayFromName(loadValue(PageDisplayValue, settingsFile));
}

void savePageDisplay(PageDisplay display, const QString& settingsFile) {
    saveValue(PageDisplayValue, PageLayout::displayName(display), settingsFile);
}

ReadMode loadReadMode(const QString& settingsFile) {
    return ReadModes::fromName(loadValue(ReadModeValue, settingsFile));
}

void saveReadMode(ReadMode mode, const QString& settingsFile) {
    saveValue(ReadModeValue, ReadModes::name(mode), settingsFile);
}

TextSettings loadTextSettings(const QString& settingsFile) {
    // The key is read once for all five values, rather than through loadValue, which reopens the
    // file on each call.
    const std::optional<SettingsKey> key = SettingsStore(settingsFile).readKey(ViewSettingsKey);
    TextSettings text;
    if (!key || !key->exists)
        return text;
    const SettingsValues& values = key->values;
    text.font = values.value(FontValue).trimmed();
    text.lineSpacing = TextSettings::lineSpacingFromText(values.value(LineSpacingValue));
    text.margins = TextSettings::marginsFromName(values.value(MarginsValue));
    text.justification = TextSettings::justificationFromName(values.value(JustificationValue));
    text.hyphenation = values.value(HyphenationValue) == QStringLiteral("on");
    return text;
}

void saveTextSettings(const TextSettings& text, const QString& settingsFile) {
    saveValues(
        {{FontValue, text.font},
         {LineSpacingValue,
          text.lineSpacing > 0 ? QString::number(text.lineSpacing) : QStringLiteral("book")},
         {MarginsValue, TextSettings::marginsName(text.margins)},
         {JustificationValue, TextSettings::justificationName(text.justification)},
         {HyphenationValue, text.hyphenation ? QStringLiteral("on") : QStringLiteral("off")}},
        settingsFile);
}

float loadZoom(const QString& settingsFile) {
    bool ok = false;
    const float zoom = loadValue(ZoomValue, settingsFile).toFloat(&ok);
    // A value that is not a number, or is infinite or NaN, gives 1; for example, "abc" fails
    // toFloat. Any other value is passed through zoomStep.
    return ok && std::isfinite(zoom) ? zoomStep(zoom, 1.0f) : 1.0f;
}

void saveZoom(float zoom, const QString& settingsFile) {
    // Keeps six significant digits: 1.2345678 is kept as "1.23457".
    saveValue(ZoomValue, QString::number(zoom, 'g', 6), settingsFile);
}
