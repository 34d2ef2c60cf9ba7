#include "viewer/PageBox.h"

#include "util/Utils.h"

QString PageBoxText(int current, int count, bool growing) {
    if (!growing)
        return QStringLiteral("%1 / %2").arg(current).arg(count);
    const QString page = current > 0 ? QString::number(current) : QStringLiteral("-");
    return QStringLiteral("%1 / %2+").arg(page).arg(count);
}

bool PageBoxAcceptsChar(QChar c) {
    return c.unicode() <= u'9';
}

int PageFromBoxText(const QString& text, int current) {
    QString rest = text;
    bool ok = false;
    const int page = SplitAtChar(rest, u'/').trimmed().toInt(&ok);
    return ok ? page : current;
}
