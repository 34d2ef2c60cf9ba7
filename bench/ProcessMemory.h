#pragma once

// The memory of a running program's whole process tree (the web engine's processes included),
// read from /proc.

#include <QtGlobal>

/// The sum of the proportional set size (Pss of /proc/PID/smaps_rollup) of `root` and all its
/// descendants: pages shared between processes are counted once, split among them. A process
/// whose smaps_rollup cannot be read counts with its resident set.
qint64 treeMemoryBytes(qint64 root);
