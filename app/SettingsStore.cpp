#include "app/SettingsStore.h"

#include "app/MessageBoxes.h"

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

// QSettings keeps the parsed files of a process in a cache and reports a damaged file only to
// the first object that reads it, so the verdict is remembered here, per file, for the run.
QSet<QString>& unreadableFiles() {
    static QSet<QString> files;
    return files;
}

QSet<QString>& reportedFiles() {
    static QSet<QString> files;
    return files;
}

// A settings problem does not change while the program runs; telling it at every open would
// only nag.
void reportOnce(const QString& fileName, const QString& text) {
    if (reportedFiles().contains(fileName))
        return;
    reportedFiles().insert(fileName);
    showError(text);
}

QString readFailure(const QString& fileName, QSettings::Status status) {
    if (status == QSettings::FormatError)
        return QStringLiteral("it is not a valid settings file");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return QStringLiteral("it cannot be opened");
}

// True when `settings` read its file without error. Every section is parsed first: QSettings
// parses sections lazily, and a damaged line in any of them would be dropped by a later write.
bool readWithoutError(QSettings& settings) {
    const QString fileName = settings.fileName();
    if (unreadableFiles().contains(fileName))
        return false;
    settings.allKeys();
    if (settings.status() == QSettings::NoError)
        return true;
    unreadableFiles().insert(fileName);
    reportOnce(fileName, QStringLiteral("The settings file %1 cannot be read (%2). It is left as "
                                        "it is, and settings are not saved.")
                             .arg(fileName, readFailure(fileName, settings.status())));
    return false;
}

QString textOf(const QVariant& value) {
    // An unquoted value with commas reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

} // namespace

SettingsStore::SettingsStore(QString fileName) : m_fileName(std::move(fileName)) {}

QString SettingsStore::defaultFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.ini");
}

QString SettingsStore::sectionName(const QString& keyPath) {
    return QString::fromLatin1(QUrl::toPercentEncoding(keyPath));
}

std::optional<SettingsKey> SettingsStore::readKey(const QString& keyPath) const {
    if (keyPath.isEmpty())
        return SettingsKey{};
    QSettings settings(m_fileName, QSettings::IniFormat);
    if (!readWithoutError(settings))
        return std::nullopt;
    SettingsKey key;
    const QString section = sectionName(keyPath);
    key.exists = settings.childGroups().contains(section);
    settings.beginGroup(section);
    const QStringList names = settings.childKeys();
    for (const QString& name : names)
        key.values.insert(name, textOf(settings.value(name)));
    return key;
}

bool SettingsStore::writeKey(const QString& keyPath, const SettingsValues& values) {
    // An empty group is the whole file to QSettings: clearing it would drop every other key.
    if (keyPath.isEmpty())
        return false;
    QSettings settings(m_fileName, QSettings::IniFormat);
    if (!readWithoutError(settings))
        return false;
    settings.beginGroup(sectionName(keyPath));
    settings.remove(QString());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    reportOnce(m_fileName,
               QStringLiteral("The settings file %1 cannot be written; settings are not saved.")
                   .arg(m_fileName));
    return false;
}
