/*
 * Converts bookmarks to and from compact JSON arrays and keeps them through SettingsStore under
 * the key KeyPrefix followed by the book path. Each bookmark is one value, named Bookmark1,
 * Bookmark2 and so on. read orders the values by their number and drops any it cannot parse. write
 * replaces the whole set with one value per bookmark.
 */
#include "app/Bookmarks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString ValuePrefix = QStringLiteral("Bookmark");

/// The number of the value `name` ("Bookmark12" is 12); 0 for any other name.
int valueNumber(const QString& name) {
    // "Bookmark" alone, "Bookmark0", "Bookmark-3" and "Bookmark2x" all give 0 and are not read as
    // bookmarks.
    if (!name.startsWith(ValuePrefix))
        return 0;
    bool ok = false;
    const int n = name.mid(ValuePrefix.size()).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

BookmarkStore::BookmarkStore(const QString& settingsFile) : m_store(settingsFile) {}

QString BookmarkStore::toValue(const Bookmark& b) {
    const QJsonArray a{b.documentUrl, b.place, b.chapter, b.caption, b.textPlace};
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

bool BookmarkStore::fromValue(const QString& value, Bookmark& b) {
    const QJsonArray a = QJsonDocument::fromJson(value.toUtf8()).array();
    // A valid value has 4 or 5 elements: a non-empty URL string, a finite number, then two
    // strings. A fifth element is checked separately below.
    if ((a.size() != 4 && a.size() != 5) || !a[0].isString() || a[0].toString().isEmpty() ||
        !a[1].isDouble() || !std::isfinite(a[1].toDouble()) || !a[2].isString() || !a[3].isString())
        return false;
    // The text place came later; one that is not a place is not known.
    int textPlace = -1;
    if (a.size() == 5) {
        const double d = a[4].toDouble(-1);
        if (d >= 0 && d <= INT_MAX && d == std::floor(d))
            textPlace = int(d);
    }
    // The place is clamped to 0 through 1, so 1.7 is read as 1 and -0.2 as 0.
    b = {a[0].toString(), std::clamp(a[1].toDouble(), 0.0, 1.0), a[2].toString(), a[3].toString(),
         textPlace};
    return true;
}

QList<Bookmark> BookmarkStore::read(const QString& bookPath) const {
    QList<Bookmark> out;
    if (bookPath.isEmpty())
        return out;
    const std::optional<SettingsKey> key = m_store.readKey(KeyPrefix + bookPath);
    if (!key)
        return out;
    // In the order of their numbers, whatever order the file lists them in.
    QList<std::pair<int, QString>> values;
    // Values whose names are not Bookmark followed by a positive number are skipped.
    for (auto it = key->values.cbegin(); it != key->values.cend(); ++it)
        if (const int n = valueNumber(it.key()))
            values.append({n, it.value()});
    // Sorting by number rather than by name puts Bookmark10 after Bookmark2; name order would put
    // it before.
    std::sort(values.begin(), values.end());
    for (const auto& [n, value] : values) {
        Bookmark b;
        if (fromValue(value, b))
            out.append(b);
    }
    return out;
}

bool BookmarkStore::write(const QString& bookPath, const QList<Bookmark>& bookmarks) {
    if (bookPath.isEmpty())
        return false;
    SettingsValues values;
    for (qsizetype i = 0; i < bookmarks.size(); ++i)
        values.insert(ValuePrefix + QString::number(i + 1), toValue(bookmarks.at(i)));
    return m_store.writeKey(KeyPrefix + bookPath, values);
}
