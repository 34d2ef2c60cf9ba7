/*
 * Turns links written inside archive documents into archive paths, and archive paths into keys for
 * comparing them: linkTarget joins a link to the folder that folderOf gives, and pathKey
 * normalises the result.
 */
#include "book/BookPaths.h"

#include "util/Ascii.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {

bool hasScheme(const QString& link) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(link).hasMatch();
}

} // namespace

QString folderOf(const QString& path) {
    // lastIndexOf gives -1 when there is no '/', so left(0) is empty.
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString linkTarget(const QString& folder, const QString& link) {
    const QString trimmed = link.trimmed();
    if (hasScheme(trimmed) || trimmed.startsWith(QStringLiteral("//")))
        return {};
    qsizetype end = trimmed.indexOf(u'#');
    const qsizetype query = trimmed.indexOf(u'?');
    // The path is cut at whichever of '?' and '#' comes first; for example, "a.xhtml?x#y" keeps
    // "a.xhtml".
    if (query >= 0 && (end < 0 || query < end))
        end = query;
    const QString path = end < 0 ? trimmed : trimmed.left(end);
    if (path.isEmpty())
        return {};
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path.mid(1));
    return QDir::cleanPath(folder + path);
}

QString pathKey(const QString& archivePath) {
    QString path = QDir::cleanPath(QUrl::fromPercentEncoding(archivePath.toUtf8()));
    if (path.startsWith(QStringLiteral("./")))
        path.remove(0, 2);
    return Ascii::lower(path);
}
