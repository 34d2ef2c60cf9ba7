#pragma once

#include <QList>
#include <QString>

/// Where the reader is: the chapter of the page shown, how much of the book is read and how
/// many pages the chapter has left.
struct ReadingPlace {
    int chapter = -1;  ///< index into the chapters' first pages; -1 before the first chapter
    int percent = 0;   ///< share of the book's pages up to the last one shown
    int pagesLeft = 0; ///< pages of the chapter after the last one shown

    /// The place of the view that shows pages `firstShown` to `lastShown` of `pageCount`.
    /// `chapterStarts` holds each chapter's first page in the order of the table of contents,
    /// 0 for one not counted yet. Of chapters that start on the same page, the first one is
    /// taken; a chapter ends where the next chapter further on starts.
    /// The place as the status bar shows it: "Chapter 3 — 42% — 5 pages left in the chapter".
    /// Only the chapter's `title` while the book is not `counted`; no pages left without a
    /// chapter.
    QString text(const QString& title, bool counted) const;

    static ReadingPlace of(const QList<int>& chapterStarts, int firstShown, int lastShown,
                           int pageCount);
};
