#pragma once

#include <QString>

// Case-insensitive comparisons and lower-casing of book names touch only the ASCII letters A-Z;
// every other character compares exactly.
namespace Ascii {

/// `s` with A-Z turned into a-z and every other character kept.
QString lower(const QString& s);
/// True when `a` and `b` are equal when A-Z and a-z are taken as the same letters.
bool equalsIgnoreCase(const QString& a, const QString& b);
/// True when `s` begins with `prefix`, ASCII letters compared ignoring case.
bool startsWithIgnoreCase(const QString& s, const QString& prefix);

} // namespace Ascii
