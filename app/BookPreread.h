#pragma once

#include "book/Book.h"

#include <QDateTime>
#include <QString>
#include <future>
#include <memory>

/// Reads a book file on a thread of its own, so that the book named on the command line is read
/// (and its file fingerprinted for the cache of page tables) while the window and the web engine
/// start, which both need the main thread.
class BookPreread {
public:
    struct Read {
        std::unique_ptr<Book> book;
        OpenResult result = OpenResult::Opened;
    };

    BookPreread() = default;
    BookPreread(const BookPreread&) = delete;
    BookPreread& operator=(const BookPreread&) = delete;
    /// Waits for a reading still under way.
    ~BookPreread();

    void start(const QString& path);
    /// The book read for `path`, waiting for it if need be, once: empty when no reading was
    /// started for that path or the file changed since it began (the caller reads it itself).
    /// What the reading threw is thrown here.
    Read take(const QString& path);

private:
    QString m_path;
    qint64 m_size = -1;
    QDateTime m_modified;
    std::future<Read> m_reading;
};
