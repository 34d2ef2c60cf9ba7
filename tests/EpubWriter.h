#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

/// Writes small EPUB (ZIP) files from entries given in memory. Used by the tests, the
/// benchmarks and the build of the sample book.
class EpubWriter {
public:
    /// Starts with the stored "mimetype" entry a reading system expects first.
    EpubWriter();

    /// Adds (or replaces) an entry, deflated.
    EpubWriter& add(const QString& name, const QByteArray& data);
    /// Adds an entry without compression.
    EpubWriter& addStored(const QString& name, const QByteArray& data);
    /// Adds an entry encrypted with a password (the ZIP format's traditional encryption).
    EpubWriter& addEncrypted(const QString& name, const QByteArray& data);
    /// Leaves entry `name` out (the "mimetype" entry, for a ZIP archive that is no EPUB book).
    EpubWriter& remove(const QString& name);
    /// Adds META-INF/container.xml naming the package document `fullPath`.
    EpubWriter& container(const QString& fullPath);

    /// Writes the archive to `path`; returns false and sets `error` when that fails.
    bool write(const QString& path, QString* error = nullptr) const;

    /// A container document naming the package document `fullPath`.
    static QByteArray containerXml(const QString& fullPath);

private:
    struct Entry {
        QString name;
        QByteArray data;
        bool stored = false;
        bool encrypted = false;
    };
    EpubWriter& put(Entry entry);

    std::vector<Entry> m_entries;
};
