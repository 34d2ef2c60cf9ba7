#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class ArchiveReader;

/// How an entry of the book is encrypted, from META-INF/encryption.xml.
enum class EntryEncryption {
    None,
    IdpfFont,  ///< a font obfuscated with the package's unique identifier
    AdobeFont, ///< a font obfuscated with the older scheme keyed by a UUID identifier
    Other,     ///< encrypted content the reader cannot read (a protected book)
};

/// The encrypted entries of a book and the keys to undo font obfuscation.
class BookEncryption {
public:
    /// Reads META-INF/encryption.xml from `archive` when there is one; `uniqueIdentifier` is the
    /// text of the package's unique identifier. A missing or unreadable file means nothing is
    /// encrypted. `memoryHeld` is what the book's documents read before take as trees.
    void read(ArchiveReader& archive, const QString& uniqueIdentifier, qint64 memoryHeld = 0);
    void clear();

    /// How the entry `name` (its path in the archive) is encrypted.
    EntryEncryption of(const QString& name) const;
    /// True when some entry is encrypted with something other than font obfuscation.
    bool hasProtectedEntries() const;

    /// Undoes the font obfuscation of entry `name` in `data`; false when it has none.
    bool deobfuscate(const QString& name, QByteArray& data) const;

    /// The IDPF key: SHA-1 of the identifier without blanks.
    static QByteArray idpfKey(const QString& uniqueIdentifier);
    /// The Adobe key: the identifier's UUID as 16 bytes; empty when it holds no UUID.
    static QByteArray adobeKey(const QString& uniqueIdentifier);
    /// XORs the first `length` bytes of `data` with `key`, repeated.
    static void applyKey(QByteArray& data, const QByteArray& key, int length);

private:
    QHash<QString, EntryEncryption> m_entries; // by lower-cased entry path
    QByteArray m_idpfKey;
    QByteArray m_adobeKey;
};
