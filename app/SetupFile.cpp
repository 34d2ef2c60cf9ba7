/*
 * Checks that a downloaded installer can run here and is the expected file. A file's ELF identity
 * (class, byte order, type, machine) is read from its first bytes and compared with the running
 * program's, which is found once and cached. The SHA-256 digest of the whole file must also equal
 * the expected one. isValidSetupFile combines both checks and deletes any existing file that fails
 * either.
 */
#include "app/SetupFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <elf.h>

namespace {

// The part of an ELF header that says who can run the file: e_ident, e_type and e_machine sit
// at the same offsets in 32- and 64-bit files.
struct ElfIdentity {
    bool valid = false;
    unsigned char elfClass = 0;
    unsigned char byteOrder = 0;
    quint16 type = 0;
    quint16 machine = 0;
};

// Reads a 16-bit field in the file's own byte order: bytes 0x02 0x00 give 0x0002 for ELFDATA2LSB
// and 0x0200 otherwise.
quint16 readHalf(const QByteArray& header, int offset, unsigned char byteOrder) {
    const auto lo = quint16(uchar(header.at(offset)));
    const auto hi = quint16(uchar(header.at(offset + 1)));
    return byteOrder == ELFDATA2LSB ? quint16(lo | hi << 8) : quint16(hi | lo << 8);
}

ElfIdentity readIdentity(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the 32-bit header's size is read, since it is the smaller one and holds e_type and
    // e_machine for either class. A shorter file, or one without the ELF magic, is invalid.
    const QByteArray header = file.read(sizeof(Elf32_Ehdr));
    if (header.size() < qsizetype(sizeof(Elf32_Ehdr)) || !header.startsWith(ELFMAG))
        return {};
    ElfIdentity id;
    id.elfClass = uchar(header.at(EI_CLASS));
    id.byteOrder = uchar(header.at(EI_DATA));
    // Any byte order other than these two gives an invalid identity, so readHalf never guesses
    // one.
    if (id.byteOrder != ELFDATA2LSB && id.byteOrder != ELFDATA2MSB)
        return {};
    id.type = readHalf(header, offsetof(Elf32_Ehdr, e_type), id.byteOrder);
    id.machine = readHalf(header, offsetof(Elf32_Ehdr, e_machine), id.byteOrder);
    id.valid = true;
    return id;
}

const ElfIdentity& runningProgram() {
    // Computed once per process. /proc/self/exe is tried first; the application's path is used
    // only when that cannot be read.
    static const ElfIdentity id = [] {
        const ElfIdentity own = readIdentity(QStringLiteral("/proc/self/exe"));
        return own.valid ? own : readIdentity(QCoreApplication::applicationFilePath());
    }();
    return id;
}

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error part-way gives an empty digest, which isValidSetupFile never accepts because it
    // requires a non-empty expected one.
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

bool isExecutableForThisMachine(const QString& path) {
    const ElfIdentity file = readIdentity(path);
    const ElfIdentity& self = runningProgram();
    // Both identities must be valid. Only executables and shared objects pass, and class, byte
    // order and machine must equal the running program's.
    return file.valid && self.valid && (file.type == ET_EXEC || file.type == ET_DYN) &&
           file.elfClass == self.elfClass && file.byteOrder == self.byteOrder &&
           file.machine == self.machine;
}

bool isValidSetupFile(const QString& path, const QByteArray& sha256) {
    if (!QFile::exists(path))
        return false;
    // Any failed check, including an empty expected digest, falls through to deleting the file.
    if (!sha256.isEmpty() && sha256Of(path) == sha256 && isExecutableForThisMachine(path))
        return true;
    QFile::remove(path);
    return false;
}
