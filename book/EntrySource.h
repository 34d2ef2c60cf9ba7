#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

/// The entries of a book that is no EPUB archive: a book of another format is read into the
/// files of a package (documents, pictures, the package document and its contents), which an
/// ArchiveReader then serves by name as it serves a ZIP archive's entries.
class EntrySource {
public:
    virtual ~EntrySource() = default;

    /// How many entries there are.
    virtual int count() const = 0;
    /// The name of entry `index` (0 <= index < count()).
    virtual QString name(int index) const = 0;
    /// The size of entry `index`, or -1 when it is not known before it is read.
    virtual qint64 size(int index) const = 0;
    /// At most the first `maxBytes` bytes of entry `index`. Throws ArchiveError when the entry
    /// cannot be read.
    virtual QByteArray read(int index, qint64 maxBytes) const = 0;
};
