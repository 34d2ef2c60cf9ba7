#include "book/EntryIndex.h"

#include "book/BookPaths.h"
#include "book/THRef.h"
#include "util/Ascii.h"

void EntryIndex::clear() {
    FManifestById.clear();
    FManifestByFile.clear();
    FByFile.clear();
}

QString EntryIndex::fileKey(const THRef& entry) {
    return PathKey(entry.filename.left(entry.filename.indexOf(u'#')));
}

void EntryIndex::add(int index, const THRef& entry, bool manifest) {
    const QString file = fileKey(entry);
    FByFile[file].push_back(index);
    if (!manifest)
        return;
    const QString id = Ascii::lower(entry.id);
    if (!FManifestById.contains(id))
        FManifestById.insert(id, index);
    if (!FManifestByFile.contains(file))
        FManifestByFile.insert(file, index);
}

int EntryIndex::manifestById(const QString& id) const {
    return FManifestById.value(Ascii::lower(id), -1);
}

int EntryIndex::manifestByFile(const QString& pathKey) const {
    return FManifestByFile.value(pathKey, -1);
}

const std::vector<int>& EntryIndex::byFile(const QString& pathKey) const {
    static const std::vector<int> none;
    const auto found = FByFile.constFind(pathKey);
    return found == FByFile.constEnd() ? none : *found;
}
