#include "protocol/ReaderFiles.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// The typesetter's largest script is a few hundred KiB.
constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

QString& folder() {
    static QString path = QStringLiteral("/usr/share/javascript/mathjax");
    return path;
}

} // namespace

namespace ReaderFiles {

QString mathFolder() {
    return folder();
}

void setMathFolder(const QString& path) {
    folder() = path;
}

bool hasMath() {
    return QFile::exists(QDir(folder()).filePath(QStringLiteral("MathJax.js")));
}

bool isReaderUrl(const QUrl& url) {
    return url.scheme() == u"epub" && url.host() == u"local" && url.path().startsWith(ReaderPath);
}

std::optional<QByteArray> read(const QUrl& url) {
    if (!isReaderUrl(url) || !url.path().startsWith(MathPath))
        return std::nullopt;
    // The engine resolves ".." before it asks; a name that still climbs, or leads anywhere but
    // to a script, is refused all the same.
    const QString name = url.path().mid(MathPath.size());
    const QString root = QDir::cleanPath(folder());
    const QString path = QDir::cleanPath(root + u'/' + name);
    if (name.isEmpty() || name.contains(u'\\') || !path.startsWith(root + u'/') ||
        !path.endsWith(QStringLiteral(".js")))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return std::nullopt;
    return file.readAll();
}

} // namespace ReaderFiles
