#pragma once

#include <QString>

// Paths of the files inside a book's archive, and the links between them.

/// The folder of `path` with its trailing "/"; empty for a name at the archive's root.
QString folderOf(const QString& path);

/// The archive path of the file that `link` names, written in a file that lies in `folder`
/// (an archive folder as folderOf gives it): relative links are resolved against that folder,
/// a link starting with "/" against the archive's root. The fragment and any query are left
/// out. Empty when the link leads out of the book (it has a scheme such as "http:" or
/// "mailto:", or starts with "//") or names only a place in its own file.
QString linkTarget(const QString& folder, const QString& link);

/// What names the file at `archivePath` however it is written: escapes decoded, "." and ".."
/// steps resolved, ASCII letters in lower case.
QString pathKey(const QString& archivePath);
