#include "app/ViewSettings.h"

namespace {

const QString PageDisplayValue = QStringLiteral("PageDisplay");

} // namespace

PageDisplay loadPageDisplay(const QString& settingsFile) {
    const std::optional<SettingsKey> key = SettingsStore(settingsFile).readKey(ViewSettingsKey);
    if (!key || !key->exists)
        return PageDisplay::Automatic;
    return PageLayout::displayFromName(key->values.value(PageDisplayValue));
}

void savePageDisplay(PageDisplay display, const QString& settingsFile) {
    SettingsStore store(settingsFile);
    const std::optional<SettingsKey> key = store.readKey(ViewSettingsKey);
    if (!key)
        return; // a file that cannot be read is never written over
    SettingsValues values = key->values;
    values.insert(PageDisplayValue, PageLayout::displayName(display));
    store.writeKey(ViewSettingsKey, values);
}
