#pragma once

#include "book/PageInfo.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <vector>

/// The book divided into pages: one row per page in reading order, the rows of a document
/// together and in page order. It grows while the book is counted and says when it changes;
/// the count is always the number of rows.
class PageTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    /// The row of page `page` (from 1); it must be a page of the table.
    const PageInfo& row(int page) const { return m_rows[size_t(page - 1)]; }
    const std::vector<PageInfo>& rows() const { return m_rows; }

    /// Appends `pages` rows for the document `url`, each `pitch` pixels further along it, with
    /// the place of the text at the top of each page when `places` gives one per page. A
    /// document already in the table, or without pages, adds nothing.
    void appendDocument(const QString& url, int pages, int pitch,
                        const std::vector<int>& places = {});
    /// Replaces the table by `rows`, which keep the table's rules (a remembered table).
    void assign(std::vector<PageInfo> rows);
    void clear();

    /// The first page of the document `url` (escapes, ASCII letter case and a fragment do not
    /// matter); 0 when it has no rows.
    int firstPageOf(const QString& url) const;
    /// The number of pages of the document `url`; 0 when it has no rows.
    int pageCountOf(const QString& url) const;
    /// Page `relPage` (from 1) of the document `url`, kept within the document; 0 when the
    /// document has no rows.
    int pageOf(const QString& url, int relPage) const;
    /// The page of the document `url` that holds its text at `place` (see ReaderText): the
    /// last of its pages whose text starts at or before it. 0 when the document has no rows
    /// or the places of its pages are not known.
    int pageOfPlace(const QString& url, int place) const;
    /// True when the places of the pages of the document `url` are known.
    bool hasTextPlaces(const QString& url) const;
    /// Sets the places of the text at the top of the pages of the document `url`, one per page
    /// of it; false (and nothing changes) when their number is not its page count or they do
    /// not grow from page to page.
    bool setTextPlaces(const QString& url, const std::vector<int>& places);
    /// Counts the times the table was replaced or emptied: rows read before a change of it
    /// are not its rows any more.
    quint64 revision() const { return m_revision; }

signals:
    /// Rows were appended, or the table was replaced or emptied.
    void changed();
    /// The places of the pages of a document became known.
    void placesChanged();

private:
    void index(int from);

    std::vector<PageInfo> m_rows;
    quint64 m_revision = 0;
    /// The first page of each document, by documentKey().
    QHash<QString, int> m_firstPage;
};
