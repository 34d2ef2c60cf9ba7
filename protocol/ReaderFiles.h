#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QUrl;

/// Files of the reader itself that its own scripts load into the book's pages: the typesetter
/// that draws mathematics. They are served under a folder of the book's URL scheme that the
/// reader keeps for itself, "epub://local/.pagolin/": the scheme answers it from the reader's
/// files before it looks at the book, so no book can put files of its own there.
namespace ReaderFiles {

/// The path, after the host, of the reader's own folder.
inline const QString ReaderPath = QStringLiteral("/.pagolin/");
/// The path, after the host, of the folder the math typesetter is served from.
inline const QString MathPath = QStringLiteral("/.pagolin/mathjax/");
/// The URL of that folder, without the closing "/".
inline const QString MathRootUrl = QStringLiteral("epub://local/.pagolin/mathjax");

/// The folder the typesetter is read from: the one its Debian package installs.
QString mathFolder();
/// Reads the typesetter from `folder` from now on (tests point it at a folder without one).
void setMathFolder(const QString& folder);
/// True when the typesetter is installed in mathFolder().
bool hasMath();

/// True when `url` lies in the reader's own folder, whether or not it names a file there.
bool isReaderUrl(const QUrl& url);
/// The script `url` names in the reader's folder; nothing for another URL, a file that is not a
/// script, one outside the typesetter's folder or one that cannot be read.
std::optional<QByteArray> read(const QUrl& url);

} // namespace ReaderFiles
