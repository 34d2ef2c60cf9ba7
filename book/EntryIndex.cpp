/*
 * Indexes the book's entries by file and by manifest id so look-ups need no scan of the entry
 * list. add fills three hashes in list order while the entries are read: every entry's index under
 * its file key, and, for manifest entries only, the first index for each lower-cased id and for
 * each file key. clear empties all three before a new book is read.
 */
#include "book/EntryIndex.h"

#include "book/BookEntry.h"
#include "book/BookPaths.h"
#include "util/Ascii.h"

void EntryIndex::clear() {
    m_manifestById.clear();
    m_manifestByFile.clear();
    m_byFile.clear();
}

QString EntryIndex::fileKey(const BookEntry& entry) {
    // The fragment is cut at the first '#'. With no '#', indexOf gives -1 and left(-1) keeps the
    // whole name, so "a.xhtml#c2" and "a.xhtml" give the same key.
    return pathKey(entry.filename.left(entry.filename.indexOf(u'#')));
}

void EntryIndex::add(int index, const BookEntry& entry, bool manifest) {
    const QString file = fileKey(entry);
    m_byFile[file].push_back(index);
    if (!manifest)
        return;
    const QString id = Ascii::lower(entry.id);
    // Only the first manifest entry of an id or a file is kept; later duplicates stay reachable
    // through byFile.
    if (!m_manifestById.contains(id))
        m_manifestById.insert(id, index);
    if (!m_manifestByFile.contains(file))
        m_manifestByFile.insert(file, index);
}

int EntryIndex::manifestById(const QString& id) const {
    return m_manifestById.value(Ascii::lower(id), -1);
}

int EntryIndex::manifestByFile(const QString& pathKey) const {
    return m_manifestByFile.value(pathKey, -1);
}

const std::vector<int>& EntryIndex::byFile(const QString& pathKey) const {
    // An unknown key returns a reference to this shared empty vector, so callers can iterate
    // without checking.
    static const std::vector<int> none;
    const auto found = m_byFile.constFind(pathKey);
    return found == m_byFile.constEnd() ? none : *found;
}
