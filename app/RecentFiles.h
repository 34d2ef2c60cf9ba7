#pragma once

#include "app/SettingsStore.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

/// A menu item that TadpMRU made for one of its entries; `Tag` is the entry's index.
class TMRUMenuItem : public QAction {
    Q_OBJECT
public:
    TMRUMenuItem(const QString& caption, int tag, QObject* owner);

    int Tag = 0;
};

/// The list of recently opened files, the most recent first. It is kept in the settings file
/// under the key `RegistryPath` as the values MRU1, MRU2, ... and mirrored as items at the end
/// of the menu `ParentMenuItem`; a click on one of them is reported through `OnClick` with the
/// stored path. The list is read when `RegistryPath` is set and written only by SaveMRU.
class TadpMRU : public QObject {
    Q_OBJECT
public:
    /// Called with the component and the full stored path of the clicked item.
    using TMRUClickEvent = std::function<void(QObject* Sender, const QString& FileName)>;

    /// An empty list of at most 4 entries, with no key and no menu yet; nothing is loaded.
    explicit TadpMRU(QObject* owner = nullptr,
                     const QString& settingsFile = SettingsStore::defaultFileName());

    quint32 MaxItems() const { return FMaxItems; }
    /// 0 keeps one entry from the next AddItem on; values above 2147483647 keep 2147483646; any
    /// other value drops the oldest entries beyond it at once.
    void setMaxItems(quint32 value);

    bool ShowFullPath() const { return FShowFullPath; }
    /// Whether the items show the whole path or only the file name.
    void setShowFullPath(bool value);

    const QString& RegistryPath() const { return FRegistryPath; }
    /// Names the key of the list (one name, "/" included) and loads the list stored there.
    void setRegistryPath(const QString& path);

    QMenu* ParentMenuItem() const { return FParentMenuItem; }
    /// Moves the items under `menu`; the menu's other items stay where they are.
    void setParentMenuItem(QMenu* menu);

    void setOnClick(TMRUClickEvent handler) { FOnClick = std::move(handler); }

    /// Puts `FileName` at the top, dropping an entry that differs from it at most in the case of
    /// ASCII letters, and the oldest entries beyond MaxItems. An empty name is ignored.
    void AddItem(const QString& FileName);
    /// Removes the first entry equal to `FileName` ignoring ASCII case; false when there is none.
    bool RemoveItem(const QString& FileName);
    /// Writes the list to the settings file: MRU1 ... MRUn, the most recent first.
    void SaveMRU();

    /// The entries, the most recent first.
    const QStringList& items() const { return FItems; }

private:
    /// Changes of the list inside a bracket rebuild the menu once, when the bracket ends.
    class UpdateBracket {
    public:
        explicit UpdateBracket(TadpMRU& owner) : FOwner(owner) { ++FOwner.FUpdateCount; }
        ~UpdateBracket();
        UpdateBracket(const UpdateBracket&) = delete;
        UpdateBracket& operator=(const UpdateBracket&) = delete;

    private:
        TadpMRU& FOwner;
    };

    void LoadMRU();
    void BuildMenu();
    void ClearMenu();
    void MenuItemClick(const TMRUMenuItem* item);
    void Changed();

    QStringList FItems;
    quint32 FMaxItems = 4;
    bool FShowFullPath = true;
    QString FRegistryPath;
    QPointer<QMenu> FParentMenuItem;
    TMRUClickEvent FOnClick;
    SettingsStore FStore;
    int FUpdateCount = 0;
};
