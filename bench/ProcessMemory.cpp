#include "bench/ProcessMemory.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <unistd.h>
#include <vector>

namespace {

QByteArray readProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

/// The parent of the process, from /proc/PID/stat; -1 when it is gone.
qint64 parentOf(qint64 pid) {
    const QByteArray stat = readProcFile(pid, "stat");
    // "pid (name) state ppid ...": the name may hold spaces and parentheses of its own.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

/// `root` and all its descendants still running.
std::vector<qint64> processTree(qint64 root) {
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid)
            children.insert(parentOf(pid), pid);
    }
    std::vector<qint64> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        for (qint64 child : children.values(tree[i]))
            tree.push_back(child);
    }
    return tree;
}

/// The "Pss:" total of /proc/PID/smaps_rollup in bytes; -1 when it cannot be read (another
/// user's process, or one that is gone).
qint64 proportionalSetBytes(qint64 pid) {
    const QList<QByteArray> lines = readProcFile(pid, "smaps_rollup").split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Pss:"))
            return line.mid(4).simplified().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

/// The resident set from /proc/PID/statm in bytes, which anyone may read; 0 when gone.
qint64 residentBytes(qint64 pid) {
    const QList<QByteArray> fields = readProcFile(pid, "statm").simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

qint64 treeMemoryBytes(qint64 root) {
    qint64 total = 0;
    for (qint64 pid : processTree(root)) {
        const qint64 pss = proportionalSetBytes(pid);
        total += pss >= 0 ? pss : residentBytes(pid);
    }
    return total;
}
