/*
 * Keeps the reading positions of books as a numbered list of JSON values under one settings key,
 * the newest first. `read` parses that list, `find` scans it for one book, and `remember` rewrites
 * the whole list with the given book moved to the top.
 */
#include "app/ReadingPositions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Numbers start at 1: index 0 gives "Book1" and index 99 gives "Book100".
QString valueName(int i) {
    return QStringLiteral("Book%1").arg(i + 1);
}

} // namespace

ReadingPositions::ReadingPositions(const QString& settingsFile) : m_store(settingsFile) {}

std::vector<ReadingPositions::Entry> ReadingPositions::read() const {
    std::vector<Entry> entries;
    const std::optional<SettingsKey> key = m_store.readKey(KeyPath);
    if (!key)
        return entries;
    for (int i = 0; i < MaxBooks; ++i) {
        const QString value = key->values.value(valueName(i));
        // The first empty or absent value ends the list, so values after a gap are never read.
        if (value.isEmpty())
            break;
        // Each value is ["book path", "document URL", fraction]; anything else is passed over.
        const QJsonArray a = QJsonDocument::fromJson(value.toUtf8()).array();
        if (a.size() != 3 || !a[0].isString() || !a[1].isString() || !a[2].isDouble())
            continue;
        // A stored fraction of 1.4 is read as 1, and one of -0.2 as 0.
        const double fraction = qBound(0.0, a[2].toDouble(), 1.0);
        entries.push_back({a[0].toString(), {a[1].toString(), fraction}});
    }
    return entries;
}

std::optional<ReadingPosition> ReadingPositions::find(const QString& bookPath) const {
    for (const Entry& e : read()) {
        if (e.book == bookPath)
            return e.position;
    }
    return std::nullopt;
}

void ReadingPositions::remember(const QString& bookPath, const ReadingPosition& position) {
    if (bookPath.isEmpty() || !m_store.readKey(KeyPath))
        return; // an unreadable settings file is left alone
    std::vector<Entry> entries = read();
    // Books match by exact path, so a path that differs only in letter case stays a separate
    // entry.
    std::erase_if(entries, [&](const Entry& e) { return e.book == bookPath; });
    entries.insert(entries.begin(), {bookPath, position});
    // With 100 entries and a new book the list holds 101, and the last one, the oldest, is
    // dropped.
    if (entries.size() > size_t(MaxBooks))
        entries.resize(size_t(MaxBooks));
    SettingsValues values;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QJsonArray a{entries[i].book, entries[i].position.documentUrl,
                           entries[i].position.fraction};
        values.insert(valueName(int(i)),
                      QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
    }
    m_store.writeKey(KeyPath, values);
}
