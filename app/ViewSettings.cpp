#include "app/ViewSettings.h"

namespace {

const QString PageDisplayValue = QStringLiteral("PageDisplay");
const QString ReadModeValue = QStringLiteral("ReadMode");

/// The value `name` of the view's key; empty when it is not kept or cannot be read.
QString loadValue(const QString& name, const QString& settingsFile) {
    const std::optional<SettingsKey> key = SettingsStore(settingsFile).readKey(ViewSettingsKey);
    if (!key || !key->exists)
        return {};
    return key->values.value(name);
}

void saveValue(const QString& name, const QString& value, const QString& settingsFile) {
    SettingsStore store(settingsFile);
    const std::optional<SettingsKey> key = store.readKey(ViewSettingsKey);
    if (!key)
        return; // a file that cannot be read is never written over
    SettingsValues values = key->values;
    values.insert(name, value);
    store.writeKey(ViewSettingsKey, values);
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
