#pragma once

#include <QString>
#include <QStringList>

/// The kinds of book file the reader opens.
enum class BookFormat {
    Unknown,
    Epub,
    Mobi, ///< Mobipocket and its successors (AZW3): a Palm database of a book
    FictionBook,
    FictionBookZip, ///< a ZIP archive that holds a FictionBook
    ComicZip,
    ComicRar,
    Comic7z,
    ComicTar,
    Text,
};

/// The format of the book file at `path`, told from its first bytes (and, for a ZIP archive,
/// the names of its entries); the extension decides only where the content does not: a ".txt"
/// file is text, and an ".epub" file that is no archive is an EPUB book that fails to open.
/// Throws ArchiveError for a missing or empty file.
BookFormat detectBookFormat(const QString& path);

/// The name `--info` gives the format: "epub", "mobi", "fb2", "cbz", "cbr", "cb7", "cbt", "txt";
/// empty for an unknown one.
QString bookFormatName(BookFormat format);

/// The extensions (without the dot, in lower case) of the files the reader opens, for a file
/// dialog's filter and for files dropped on the window.
QStringList bookFileExtensions();
/// The patterns of bookFileExtensions() for a file dialog's filter: "*.epub *.mobi ...".
QString bookFileNamePatterns();
/// True when the name of `path` ends with one of bookFileExtensions() (any case).
bool hasBookFileExtension(const QString& path);
