#pragma once

#include <QByteArray>
#include <QString>

/// True when the file at `path` is a program this machine can run: an ELF executable or shared
/// object of the running program's class, byte order and machine.
bool isExecutableForThisMachine(const QString& path);

/// True when the downloaded installer at `path` exists, is a program for this machine and its
/// SHA-256 digest is `sha256`. A file that exists but fails either check is deleted; an empty
/// `sha256` fails every file.
bool isValidSetupFile(const QString& path, const QByteArray& sha256);
