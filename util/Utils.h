#pragma once

#include <QString>
#include <QStringList>

/// The platform's temporary folder with a trailing "/".
QString tempDir();

/// Returns the text of `s` before the first `c` and removes that text and `c` from `s`;
/// when `c` is absent, returns all of `s` and empties it.
QString takeUntil(QString& s, QChar c);

/// Reads a number written with either "." or "," as decimal separator; text that is no
/// number (the empty text too) gives 0.
double parseDecimal(const QString& s);

/// True when `s` equals one of `values`, ASCII letters compared ignoring case.
bool equalsAnyIgnoreCase(const QString& s, const QStringList& values);
