#pragma once

#include "app/SettingsStore.h"

#include <QList>
#include <QString>

/// A place the reader marked: a place in a document (the share of its text before it), so that
/// it holds for any page size, zoom or text setting, with what the list shows of it.
struct Bookmark {
    QString documentUrl;
    double place = 0;
    QString chapter; ///< the chapter it stands in when it was added; may be empty
    QString caption; ///< the first words of its page
    /// The place of its text among the document's reader's text (see ReaderText), which tells
    /// its page in any layout whose pages' places are known; -1 for a bookmark kept before
    /// there were such places.
    int textPlace = -1;

    bool operator==(const Bookmark&) const = default;
};

/// The bookmarks of each book, kept in the settings file under a key of the book's path. Each
/// bookmark is a value of its own, so a damaged one is passed over and the others stay.
class BookmarkStore {
public:
    static inline const QString KeyPrefix = QStringLiteral("Software/EPub/Bookmarks/");

    explicit BookmarkStore(const QString& settingsFile = SettingsStore::defaultFileName());

    /// The bookmarks kept for the book file `bookPath`, in the order they were kept.
    QList<Bookmark> read(const QString& bookPath) const;
    /// Keeps `bookmarks` for `bookPath` in place of those kept before, in one write of the file.
    /// False when the file cannot be read or written (nothing is changed then).
    bool write(const QString& bookPath, const QList<Bookmark>& bookmarks);

    /// A bookmark as kept: ["document URL", place, "chapter", "caption", text place]; and back,
    /// false for a value that is not one. A value without the text place (an older one) is one.
    static QString toValue(const Bookmark& bookmark);
    static bool fromValue(const QString& value, Bookmark& bookmark);

private:
    SettingsStore m_store;
};
