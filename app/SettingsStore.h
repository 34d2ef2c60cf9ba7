#pragma once

#include <QMap>
#include <QString>
#include <optional>

/// The string values of one key of the settings file, by value name.
using SettingsValues = QMap<QString, QString>;

/// One key as read from the settings file.
struct SettingsKey {
    bool exists = false;
    SettingsValues values;
};

/// The user's settings file: an INI file of named keys holding string values. A key path such
/// as "Software/EPub" is one name, not a nesting of groups. Writes replace the whole file at
/// once, so a crash or a full disk leaves the previous file intact. A file that exists but
/// cannot be read is never written over, and its first problem is shown to the user once per
/// run of the program.
class SettingsStore {
public:
    /// The store kept in `fileName`.
    explicit SettingsStore(QString fileName = defaultFileName());

    /// "settings.ini" in the application's folder of the user's configuration files.
    static QString defaultFileName();
    /// The group under which the key `keyPath` is kept: the path percent-encoded, so that a "/"
    /// in it does not nest groups. (QSettings escapes the "%" once more in the file.)
    static QString sectionName(const QString& keyPath);

    const QString& fileName() const { return m_fileName; }

    /// The key `keyPath`, or nothing when the file exists but cannot be read. An empty path
    /// names no key.
    std::optional<SettingsKey> readKey(const QString& keyPath) const;
    /// Makes `values` the values of the key `keyPath`, creating the key; other keys stay as
    /// they are. Returns false, changing nothing, when the file cannot be read or written or the
    /// path is empty.
    bool writeKey(const QString& keyPath, const SettingsValues& values);

private:
    QString m_fileName;
};
