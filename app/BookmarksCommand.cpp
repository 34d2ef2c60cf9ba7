/*
 * Prints the bookmarks kept for a book as a JSON array of objects with caption, chapter, document
 * and place, in that order; the text place is left out. The key uses the file's absolute path, so
 * a relative argument finds the same key. The result is always 0, with an empty array when nothing
 * is kept.
 */
#include "app/BookmarksCommand.h"

#include "app/Bookmarks.h"
#include "app/HeadlessOpen.h"
#include "util/OrderedJson.h"

#include <QFileInfo>

int runBookmarksCommand(const QString& file) {
    OrderedJson list = OrderedJson::array();
    for (const Bookmark& b : BookmarkStore().read(QFileInfo(file).absoluteFilePath())) {
        OrderedJson one = OrderedJson::object();
        one.add(QStringLiteral("caption"), b.caption)
            .add(QStringLiteral("chapter"), b.chapter)
            .add(QStringLiteral("document"), b.documentUrl)
            .add(QStringLiteral("place"), b.place);
        list.append(std::move(one));
    }
    printJson(list);
    return 0;
}
