#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The update server's version page: lines of the form name=value. It names the newest version
/// ("version") and the SHA-256 digest of its installer ("sha256").
class VersionPage {
public:
    /// Reads the page's bytes: the encoding from a byte-order mark when there is one, else UTF-8;
    /// lines end with CR LF, LF or CR.
    explicit VersionPage(const QByteArray& bytes);

    /// The text after the first "=" of the first line whose name, the text before that "=",
    /// equals `name` ignoring the case of ASCII letters. Blanks belong to the name and the value,
    /// so "version =2" has the name "version ". Empty when no line has that name.
    QString value(const QString& name) const;

    /// True when the version the page names is greater than `current` by more than 1e-16; a
    /// value that is no number counts as 0.
    bool namesNewerVersion(double current) const;

    /// The installer's digest the page names (32 bytes), or empty when the page names none or
    /// the value is not 64 hexadecimal digits.
    QByteArray setupSha256() const;

private:
    QStringList m_lines;
};
