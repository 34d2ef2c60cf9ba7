/*
 * Splits the update server's version page into lines once, whatever the line endings. Lookups then
 * scan those lines for the first name=value line whose name matches. The version comparison and
 * the installer digest are both derived from such lookups.
 */
#include "app/VersionPage.h"

#include "util/Ascii.h"
#include "util/Utils.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QString decode(const QByteArray& bytes) {
    const auto fromBom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(fromBom.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

} // namespace

VersionPage::VersionPage(const QByteArray& bytes) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    FLines = decode(bytes).split(lineEnd);
}

QString VersionPage::value(const QString& name) const {
    for (const QString& line : FLines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && Ascii::equalsIgnoreCase(line.left(equals), name))
            return line.mid(equals + 1);
    }
    return {};
}

bool VersionPage::namesNewerVersion(double current) const {
    // Example: "version=2.1" against a current 2.0 gives about 0.1, which exceeds 1e-16, so the
    // page names a newer version; equal versions give 0 and do not.
    return parseDecimal(value(QStringLiteral("version"))) - current > 1e-16;
}

QByteArray VersionPage::setupSha256() const {
    static const QRegularExpression hex64(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString text = value(QStringLiteral("sha256")).trimmed();
    if (!hex64.match(text).hasMatch())
        return {};
    return QByteArray::fromHex(text.toLatin1());
}
