#pragma once

#include "app/SettingsStore.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

/// A menu item that RecentFiles made for one of its entries; `tag` is the entry's index.
class RecentFileAction : public QAction {
    Q_OBJECT
public:
    RecentFileAction(const QString& caption, int tag, QObject* owner);

    int tag = 0;
};

/// The list of recently opened files, the most recent first. It is kept in the settings file
/// under the key `registryPath` as the values MRU1, MRU2, ... and mirrored as items at the end
/// of the menu `parentMenu`; a click on one of them is reported through `setOnClick` with the
/// stored path. The list is read when `registryPath` is set and written only by save.
class RecentFiles : public QObject {
    Q_OBJECT
public:
    /// Called with the component and the full stored path of the clicked item.
    using ClickHandler = std::function<void(QObject* sender, const QString& fileName)>;

    /// An empty list of at most 4 entries, with no key and no menu yet; nothing is loaded.
    explicit RecentFiles(QObject* owner = nullptr,
                         const QString& settingsFile = SettingsStore::defaultFileName());

    quint32 maxItems() const { return m_maxItems; }
    /// 0 keeps one entry from the next addFile on; values above 2147483647 keep 2147483646; any
    /// other value drops the oldest entries beyond it at once.
    void setMaxItems(quint32 value);

    bool showFullPath() const { return m_showFullPath; }
    /// Whether the items show the whole path or only the file name.
    void setShowFullPath(bool value);

    const QString& registryPath() const { return m_registryPath; }
    /// Names the key of the list (one name, "/" included) and loads the list stored there.
    void setRegistryPath(const QString& path);

    QMenu* parentMenu() const { return m_parentMenu; }
    /// Moves the items under `menu`; the menu's other items stay where they are.
    void setParentMenu(QMenu* menu);

    void setOnClick(ClickHandler handler) { m_onClick = std::move(handler); }

    /// Puts `fileName` at the top, dropping an entry that differs from it at most in the case of
    /// ASCII letters, and the oldest entries beyond maxItems. An empty name is ignored.
    void addFile(const QString& fileName);
    /// Removes the first entry equal to `fileName` ignoring ASCII case; false when there is none.
    bool removeFile(const QString& fileName);
    /// Writes the list to the settings file: MRU1 ... MRUn, the most recent first.
    void save();

    /// The entries, the most recent first.
    const QStringList& items() const { return m_items; }

private:
    /// Changes of the list inside a bracket rebuild the menu once, when the bracket ends.
    class UpdateBracket {
    public:
        explicit UpdateBracket(RecentFiles& owner) : m_owner(owner) { ++m_owner.m_updateCount; }
        ~UpdateBracket();
        UpdateBracket(const UpdateBracket&) = delete;
        UpdateBracket& operator=(const UpdateBracket&) = delete;

    private:
        RecentFiles& m_owner;
    };

    void load();
    void buildMenu();
    void clearMenu();
    void itemClicked(const RecentFileAction* item);
    void listChanged();

    QStringList m_items;
    quint32 m_maxItems = 4;
    bool m_showFullPath = true;
    QString m_registryPath;
    QPointer<QMenu> m_parentMenu;
    ClickHandler m_onClick;
    SettingsStore m_store;
    int m_updateCount = 0;
};
