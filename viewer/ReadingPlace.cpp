/*
 * Computes where the reader stands from the pages shown and the chapters' first pages, and formats
 * it for the status bar.
 */
#include "viewer/ReadingPlace.h"

#include <QStringList>
#include <algorithm>

ReadingPlace ReadingPlace::of(const QList<int>& chapterStarts, int firstShown, int lastShown,
                              int pageCount) {
    ReadingPlace place;
    // Without a page shown or any page, the place keeps its defaults: no chapter, 0%, no pages
    // left.
    if (firstShown < 1 || pageCount < 1)
        return place;
    lastShown = std::clamp(lastShown, firstShown, pageCount);
    // qint64 keeps the product from overflowing; the division floors, so page 2 of 3 is 66%.
    place.percent = int(qint64(lastShown) * 100 / pageCount);
    int start = 0;
    int next = pageCount + 1;
    for (int i = 0; i < chapterStarts.size(); ++i) {
        const int page = chapterStarts.at(i);
        if (page < 1)
            continue;
        // Strictly greater keeps the first of chapters starting on one page; starts of 0 were
        // skipped as not counted.
        if (page <= firstShown && page > start) {
            start = page;
            place.chapter = i;
        } else if (page > firstShown) {
            // Example: starts {1, 10, 25} with pages 12 to 13 of 100 shown give chapter 1 and 24 -
            // 13 = 11 pages left.
            next = std::min(next, page);
        }
    }
    // Two pages side by side may show the start of the next chapter: nothing is left of this one.
    place.pagesLeft = std::max(0, next - 1 - lastShown);
    return place;
}

QString ReadingPlace::text(const QString& title, bool counted) const {
    QStringList parts;
    // simplified() joins the title's runs of whitespace into single spaces.
    if (chapter >= 0 && !title.trimmed().isEmpty())
        parts << title.simplified();
    if (counted) {
        parts << QStringLiteral("%1%").arg(percent);
        if (chapter >= 0)
            parts << (pagesLeft == 0 ? QStringLiteral("last page of the chapter")
                      : pagesLeft == 1
                          ? QStringLiteral("1 page left in the chapter")
                          : QStringLiteral("%1 pages left in the chapter").arg(pagesLeft));
    }
    return parts.join(QStringLiteral(" \u2014 "));
}
