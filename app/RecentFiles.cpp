/*
 * Keeps a capped list of file paths, the newest first, reads it from and writes it to a settings
 * key as numbered MRU values, and mirrors it as actions in a menu. Every change of the list ends
 * in `buildMenu`, which drops this object's actions and makes one per entry, tagged with the
 * entry's index. Changes made inside an `UpdateBracket` rebuild the menu only once, when the
 * outermost bracket closes. A click is turned back into the stored path through the tag and passed
 * to the click handler.
 */
#include "app/RecentFiles.h"

#include "util/Ascii.h"

#include <QMap>
#include <QMenu>

namespace {

constexpr quint32 LargestMaxItems = 2147483646;

QString valueName(qint64 number) {
    return QStringLiteral("MRU") + QString::number(number);
}

// The number n of a value named "MRU" + n (decimal, no leading zeros), or 0 for other names.
quint32 entryNumber(const QString& name) {
    // "MRU12" gives 12, while "MRU", "MRU012", "MRU1a" and numbers too large for quint32 give 0,
    // which no entry uses.
    if (!name.startsWith(QStringLiteral("MRU")) || name.size() < 4 || name.at(3) == u'0')
        return 0;
    const QStringView digits = QStringView(name).mid(3);
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const quint32 n = digits.toUInt(&ok);
    return ok ? n : 0;
}

// The stored entries MRU1 ... MRU`max` that exist, in the order of their numbers; missing
// numbers are skipped.
QStringList storedEntries(const SettingsValues& values, quint32 max) {
    // The map orders entries by number, whatever the order of the values: MRU3 and MRU1 with max 4
    // give MRU1's path, then MRU3's.
    QMap<quint32, QString> byNumber;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const quint32 n = entryNumber(it.key());
        if (n >= 1 && n <= max)
            byNumber.insert(n, it.value());
    }
    return byNumber.values();
}

QString menuCaption(const QString& entry, bool fullPath) {
    // Without a slash, lastIndexOf gives -1, so the whole entry is kept; as a file name only,
    // "books/a&b.epub" becomes "a&&b.epub".
    QString caption = fullPath ? entry : entry.mid(entry.lastIndexOf(u'/') + 1);
    // A single "&" would mark the next letter as the item's accelerator instead of showing.
    caption.replace(u'&', QStringLiteral("&&"));
    return caption;
}

} // namespace

RecentFileAction::RecentFileAction(const QString& caption, int tag, QObject* owner)
    : QAction(caption, owner), tag(tag) {}

RecentFiles::UpdateBracket::~UpdateBracket() {
    if (--m_owner.m_updateCount == 0)
        m_owner.buildMenu();
}

RecentFiles::RecentFiles(QObject* owner, const QString& settingsFile)
    : QObject(owner), m_store(settingsFile) {}

void RecentFiles::setMaxItems(quint32 value) {
    if (value == m_maxItems)
        return;
    // The two early returns neither trim the list nor rebuild the menu.
    if (value == 0) {
        m_maxItems = 1;
        return;
    }
    if (value > LargestMaxItems + 1) {
        m_maxItems = LargestMaxItems;
        return;
    }
    m_maxItems = value;
    UpdateBracket bracket(*this);
    // Entries are dropped from the end, so when the limit goes from 4 to 2 the two newest stay.
    while (m_items.size() > qint64(m_maxItems))
        m_items.removeLast();
}

void RecentFiles::setShowFullPath(bool value) {
    if (value == m_showFullPath)
        return;
    m_showFullPath = value;
    buildMenu();
}

void RecentFiles::setRegistryPath(const QString& path) {
    if (path == m_registryPath)
        return;
    m_registryPath = path;
    load();
}

void RecentFiles::setParentMenu(QMenu* menu) {
    if (menu == m_parentMenu)
        return;
    // The old menu's items are removed before the switch, because `clearMenu` only works on the
    // current menu.
    clearMenu();
    m_parentMenu = menu;
    buildMenu();
}

void RecentFiles::addFile(const QString& fileName) {
    if (fileName.isEmpty())
        return;
    UpdateBracket bracket(*this);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (Ascii::equalsIgnoreCase(m_items.at(i), fileName)) {
            m_items.removeAt(i);
            break;
        }
    }
    m_items.prepend(fileName);
    // removeAt(m_maxItems) takes the entry just past the limit, which is the oldest: with 4
    // allowed and 5 held, index 4.
    while (m_items.size() > qint64(m_maxItems))
        m_items.removeAt(m_maxItems);
}

bool RecentFiles::removeFile(const QString& fileName) {
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (Ascii::equalsIgnoreCase(m_items.at(i), fileName)) {
            m_items.removeAt(i);
            listChanged();
            return true;
        }
    }
    return false;
}

void RecentFiles::save() {
    // The key is read first, so its values other than the list are written back with it.
    std::optional<SettingsKey> key = m_store.readKey(m_registryPath);
    if (!key || m_registryPath.isEmpty())
        return;
    SettingsValues& values = key->values;
    // Only the unbroken run MRU1, MRU2, ... is cleared; values after a gap stay.
    for (qint64 n = 1; values.remove(valueName(n)) > 0; ++n) {
    }
    // If MRU1 to MRU5 are stored and the list holds two entries, only MRU1 and MRU2 remain.
    for (qsizetype k = 0; k < m_items.size(); ++k)
        values.insert(valueName(k + 1), m_items.at(k));
    m_store.writeKey(m_registryPath, values);
}

void RecentFiles::load() {
    const std::optional<SettingsKey> key = m_store.readKey(m_registryPath);
    // When the key is unreadable or missing, the current list is kept.
    if (!key || !key->exists)
        return;
    UpdateBracket bracket(*this);
    // Entries numbered above m_maxItems are left out.
    m_items = storedEntries(key->values, m_maxItems);
}

void RecentFiles::listChanged() {
    if (m_updateCount == 0)
        buildMenu();
}

void RecentFiles::buildMenu() {
    if (!m_parentMenu)
        return;
    clearMenu();
    for (qsizetype k = 0; k < m_items.size(); ++k) {
        auto* item = new RecentFileAction(menuCaption(m_items.at(k), m_showFullPath), int(k), this);
        connect(item, &QAction::triggered, this, [this, item] { itemClicked(item); });
        m_parentMenu->addAction(item);
    }
}

void RecentFiles::clearMenu() {
    if (!m_parentMenu)
        return;
    // The loop walks a copy of the actions while removing them. Only actions of this object's
    // RecentFileAction type go, so the menu's other items stay.
    const QList<QAction*> actions = m_parentMenu->actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        auto* item = qobject_cast<RecentFileAction*>(*it);
        if (!item || item->parent() != this)
            continue;
        m_parentMenu->removeAction(item);
        // The item may be the one whose click is running (a click handler can change the
        // list), so it goes once control is back in the event loop.
        item->deleteLater();
    }
}

void RecentFiles::itemClicked(const RecentFileAction* item) {
    // The tag can be past the end when the list shrank after the menu was built.
    if (!m_onClick || item->tag < 0 || item->tag >= m_items.size())
        return;
    // The path is copied before the call, so the handler may change the list.
    const QString fileName = m_items.at(item->tag);
    m_onClick(this, fileName);
}
