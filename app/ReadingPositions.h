#pragma once

#include "app/SettingsStore.h"

#include <QString>
#include <optional>

/// Where the reader was in a book: the document and the place in it as a fraction of the
/// document's height, so that it holds for any window size and zoom.
struct ReadingPosition {
    QString documentUrl;
    double fraction = 0;
};

/// The reading positions of the last books read, kept with the recent files in the settings
/// file, the most recent first.
class ReadingPositions {
public:
    static constexpr int MaxBooks = 100;
    static inline const QString KeyPath = QStringLiteral("Software/EPub/Positions");

    explicit ReadingPositions(const QString& settingsFile = SettingsStore::defaultFileName());

    /// The position saved for the book file `bookPath`, if any.
    std::optional<ReadingPosition> find(const QString& bookPath) const;
    /// Saves `position` for `bookPath` as the most recent; the oldest beyond MaxBooks go.
    void remember(const QString& bookPath, const ReadingPosition& position);

private:
    struct Entry {
        QString book;
        ReadingPosition position;
    };
    std::vector<Entry> read() const;

    SettingsStore m_store;
};
