#pragma once

#include "book/ConvertedBook.h"

#include <QLocale>

/// Reads the plain text file at `path` as a book: decoded (see decodeText), split into
/// documents at chapter headings ("Chapter 1", "Part Two", "IV.", ...) or after about 100 KB,
/// paragraphs at blank lines (at line ends in a text without blank lines). The file's name is
/// its title. Throws Error for a file that cannot be read or is larger than MaxTextBytes.
ConvertedBook readTextBook(const QString& path, const QLocale& locale = QLocale::system());

/// `text` read as readTextBook reads a file's text, titled `title`.
ConvertedBook textBook(const QString& text, const QString& title);

/// A text file larger than this is not read.
constexpr qint64 MaxTextBytes = 64 * 1024 * 1024;

/// The text of `data`: UTF-8 or UTF-16 with a byte order mark, else UTF-8 when it is valid
/// UTF-8, else the legacy 8-bit (or East Asian) encoding that texts written in the language of
/// `locale` used (Windows-1252 for the languages of Western Europe, Windows-1251 for Russian,
/// ...).
QString decodeText(const QByteArray& data, const QLocale& locale = QLocale::system());

/// The name of the legacy encoding of texts written in the language of `locale`.
QByteArray legacyEncoding(const QLocale& locale);
