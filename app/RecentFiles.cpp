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
    QMap<quint32, QString> byNumber;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const quint32 n = entryNumber(it.key());
        if (n >= 1 && n <= max)
            byNumber.insert(n, it.value());
    }
    return byNumber.values();
}

QString menuCaption(const QString& entry, bool fullPath) {
    QString caption = fullPath ? entry : entry.mid(entry.lastIndexOf(u'/') + 1);
    // A single "&" would mark the next letter as the item's accelerator instead of showing.
    caption.replace(u'&', QStringLiteral("&&"));
    return caption;
}

} // namespace

TMRUMenuItem::TMRUMenuItem(const QString& caption, int tag, QObject* owner)
    : QAction(caption, owner), Tag(tag) {}

TadpMRU::UpdateBracket::~UpdateBracket() {
    if (--FOwner.FUpdateCount == 0)
        FOwner.BuildMenu();
}

TadpMRU::TadpMRU(QObject* owner, const QString& settingsFile)
    : QObject(owner), FStore(settingsFile) {}

void TadpMRU::setMaxItems(quint32 value) {
    if (value == FMaxItems)
        return;
    if (value == 0) {
        FMaxItems = 1;
        return;
    }
    if (value > LargestMaxItems + 1) {
        FMaxItems = LargestMaxItems;
        return;
    }
    FMaxItems = value;
    UpdateBracket bracket(*this);
    while (FItems.size() > qint64(FMaxItems))
        FItems.removeLast();
}

void TadpMRU::setShowFullPath(bool value) {
    if (value == FShowFullPath)
        return;
    FShowFullPath = value;
    BuildMenu();
}

void TadpMRU::setRegistryPath(const QString& path) {
    if (path == FRegistryPath)
        return;
    FRegistryPath = path;
    LoadMRU();
}

void TadpMRU::setParentMenuItem(QMenu* menu) {
    if (menu == FParentMenuItem)
        return;
    ClearMenu();
    FParentMenuItem = menu;
    BuildMenu();
}

void TadpMRU::AddItem(const QString& FileName) {
    if (FileName.isEmpty())
        return;
    UpdateBracket bracket(*this);
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        if (Ascii::equalsIgnoreCase(FItems.at(i), FileName)) {
            FItems.removeAt(i);
            break;
        }
    }
    FItems.prepend(FileName);
    while (FItems.size() > qint64(FMaxItems))
        FItems.removeAt(FMaxItems);
}

bool TadpMRU::RemoveItem(const QString& FileName) {
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        if (Ascii::equalsIgnoreCase(FItems.at(i), FileName)) {
            FItems.removeAt(i);
            Changed();
            return true;
        }
    }
    return false;
}

void TadpMRU::SaveMRU() {
    std::optional<SettingsKey> key = FStore.readKey(FRegistryPath);
    if (!key || FRegistryPath.isEmpty())
        return;
    SettingsValues& values = key->values;
    // Only the unbroken run MRU1, MRU2, ... is cleared; values after a gap stay.
    for (qint64 n = 1; values.remove(valueName(n)) > 0; ++n) {
    }
    for (qsizetype k = 0; k < FItems.size(); ++k)
        values.insert(valueName(k + 1), FItems.at(k));
    FStore.writeKey(FRegistryPath, values);
}

void TadpMRU::LoadMRU() {
    const std::optional<SettingsKey> key = FStore.readKey(FRegistryPath);
    if (!key || !key->exists)
        return;
    UpdateBracket bracket(*this);
    FItems = storedEntries(key->values, FMaxItems);
}

void TadpMRU::Changed() {
    if (FUpdateCount == 0)
        BuildMenu();
}

void TadpMRU::BuildMenu() {
    if (!FParentMenuItem)
        return;
    ClearMenu();
    for (qsizetype k = 0; k < FItems.size(); ++k) {
        auto* item = new TMRUMenuItem(menuCaption(FItems.at(k), FShowFullPath), int(k), this);
        connect(item, &QAction::triggered, this, [this, item] { MenuItemClick(item); });
        FParentMenuItem->addAction(item);
    }
}

void TadpMRU::ClearMenu() {
    if (!FParentMenuItem)
        return;
    const QList<QAction*> actions = FParentMenuItem->actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        auto* item = qobject_cast<TMRUMenuItem*>(*it);
        if (!item || item->parent() != this)
            continue;
        FParentMenuItem->removeAction(item);
        // The item may be the one whose click is running (a click handler can change the
        // list), so it goes once control is back in the event loop.
        item->deleteLater();
    }
}

void TadpMRU::MenuItemClick(const TMRUMenuItem* item) {
    if (!FOnClick || item->Tag < 0 || item->Tag >= FItems.size())
        return;
    const QString fileName = FItems.at(item->Tag);
    FOnClick(this, fileName);
}
