#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

/// Base of every error the program raises. The message is what the user sees in the error box.
class Error : public std::exception {
public:
    explicit Error(const QString& message) : m_message(message), m_utf8(message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/// A book file that cannot be opened or read as an archive.
class ArchiveError : public Error {
public:
    using Error::Error;
};

/// A book document that is not well-formed XML, or an element read as text that holds no single
/// text.
class XmlError : public Error {
public:
    using Error::Error;
};
