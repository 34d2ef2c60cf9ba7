/*
 * Folds only A-Z to a-z, by adding 32 to the UTF-16 unit, and compares strings unit by unit. Both
 * comparisons check lengths before handing their buffers to one shared loop.
 */
#include "util/Ascii.h"

namespace {

QChar lowerChar(QChar c) {
    const char16_t u = c.unicode();
    // For example, 'Q' (0x51) becomes 'q' (0x71), while 'É' and digits are kept.
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
}

bool sameIgnoringCase(const QChar* a, const QChar* b, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        if (lowerChar(a[i]) != lowerChar(b[i]))
            return false;
    }
    return true;
}

} // namespace

namespace Ascii {

QString lower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        c = lowerChar(c);
    return out;
}

bool equalsIgnoreCase(const QString& a, const QString& b) {
    return a.size() == b.size() && sameIgnoringCase(a.constData(), b.constData(), a.size());
}

bool startsWithIgnoreCase(const QString& s, const QString& prefix) {
    return s.size() >= prefix.size() &&
           sameIgnoringCase(s.constData(), prefix.constData(), prefix.size());
}

} // namespace Ascii
