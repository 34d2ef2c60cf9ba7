/*
 * Small string helpers: a temporary-folder path, splitting text at a character, decimal parsing
 * that accepts either separator, and a case-insensitive membership test.
 */
#include "util/Utils.h"

#include "util/Ascii.h"

#include <QDir>
#include <QLocale>

QString tempDir() {
    QString dir = QDir::tempPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString takeUntil(QString& s, QChar c) {
    const qsizetype at = s.indexOf(c);
    if (at < 0) {
        QString all = s;
        s.clear();
        return all;
    }
    QString before = s.left(at);
    // Removing at + 1 characters also drops the separator itself, so "a,b" split at ',' returns
    // "a" and leaves "b".
    s.remove(0, at + 1);
    return before;
}

double parseDecimal(const QString& s) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString sep = locale.decimalPoint();
    const QString other = sep == QStringLiteral(".") ? QStringLiteral(",") : QStringLiteral(".");
    QString text = s;
    // Only the first foreign separator is swapped. In a ',' locale, "3.5" becomes "3,5", but text
    // holding both separators ends with two commas, fails to parse and gives 0.
    const qsizetype at = text.indexOf(other);
    if (at >= 0)
        text.replace(at, other.size(), sep);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

bool equalsAnyIgnoreCase(const QString& s, const QStringList& values) {
    for (const QString& v : values) {
        if (Ascii::equalsIgnoreCase(s, v))
            return true;
    }
    return false;
}
