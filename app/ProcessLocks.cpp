#include "app/ProcessLocks.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void takeLock(const QString& folder, const QString& name) {
    const QByteArray path = QFile::encodeName(folder + u'/' + name);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // A shared lock: a second copy of the program takes it too. The descriptor stays open
    // until the process ends, which releases the lock.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        ::close(fd);
}

} // namespace

void takeProcessLocks() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    takeLock(folder, QStringLiteral("PAGOLIN_MUTEX"));
    takeLock(folder, QStringLiteral("Global-PAGOLIN_MUTEX"));
}
