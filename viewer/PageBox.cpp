#include "viewer/PageBox.h"

#include "util/Utils.h"

QString PageBoxText(int first, int last, int count, bool growing) {
    QString pages = QStringLiteral("-");
    if (first > 0)
        pages =
            last > first ? QStringLiteral("%1-%2").arg(first).arg(last) : QString::number(first);
    return QStringLiteral("%1 / %2%3")
        .arg(pages)
        .arg(count)
        .arg(growing ? QStringLiteral("+") : QString());
}

bool PageBoxAcceptsChar(QChar c) {
    return c.unicode() <= u'9';
}

int PageFromBoxText(const QString& text, int current) {
    QString rest = text;
    QString pages = takeUntil(rest, u'/');
    // "12-13": two pages side by side are asked for by the first.
    const qsizetype dash = pages.indexOf(u'-');
    if (dash > 0)
        pages = pages.left(dash);
    bool ok = false;
    const int page = pages.trimmed().toInt(&ok);
    return ok ? page : current;
}
