/*
 * Reads a book on a std::async thread and hands the result out once through take. take checks that
 * the path matches the one given to start and that the file's size and modification time are
 * unchanged since start.
 */
#include "app/BookPreread.h"

#include "viewer/PageCache.h"

#include <QFileInfo>

BookPreread::~BookPreread() {
    // Waiting keeps the reading thread, and the Book it builds, from outliving this object.
    if (m_reading.valid())
        m_reading.wait();
}

void BookPreread::start(const QString& path) {
    const QFileInfo info(path);
    m_path = path;
    m_size = info.size();
    m_modified = info.lastModified();
    // The lambda captures only the path, by value, and touches no member, so the thread shares no
    // state with this object.
    m_reading = std::async(std::launch::async, [path] {
        Read read;
        read.book = std::make_unique<Book>();
        read.result = read.book->openBook(path);
        if (read.result == OpenResult::Opened)
            read.book->setFileFingerprint(PageCache::bookFingerprint(path));
        return read;
    });
}

BookPreread::Read BookPreread::take(const QString& path) {
    if (!m_reading.valid() || path != m_path)
        return {};
    // Moving the future out leaves m_reading invalid, so a second take for the same path returns
    // an empty Read.
    std::future<Read> reading = std::move(m_reading);
    // A file written over since keeps nothing of what was read before.
    const QFileInfo info(path);
    if (info.size() != m_size || info.lastModified() != m_modified) {
        // The thread is waited for, so it has finished before its result is dropped. Calling get
        // is skipped, so nothing it threw is rethrown on this path.
        reading.wait();
        return {};
    }
    return reading.get();
}
