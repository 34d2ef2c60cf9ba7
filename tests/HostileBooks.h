#pragma once

#include "tests/EpubWriter.h"

#include <QString>
#include <functional>
#include <vector>

/// A book made the way an attacker would make it: a small file that costs a reader without
/// limits minutes of work or gigabytes of memory.
struct HostileBook {
    QString name;                     ///< short name, also the file name without ".epub"
    QString what;                     ///< what makes it hostile
    std::function<EpubWriter()> make; ///< builds the book in memory
};

/// Every hostile book, in a fixed order.
const std::vector<HostileBook>& HostileBooks();

/// The hostile book called `name`; null when there is none.
const HostileBook* FindHostileBook(const QString& name);
