#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QXmlStreamReader;

/// How much a document of the book may ask of the reader. A hostile book is a small file whose
/// documents would expand to gigabytes (entities used over and over, huge namespace names,
/// elements nested without end); past these limits a document is refused with a message that
/// names it and the limit.
struct XmlLimits {
    /// Bytes of the document as it is stored in the book.
    qint64 maxBytes = 0;
    /// Elements nested in one another.
    int maxDepth = 0;
    /// Characters of one attribute value or namespace name.
    qint64 maxValueLength = 0;
    /// Memory the document takes once read: its tree of nodes with their names, values and text,
    /// together with `memoryHeld`.
    qint64 maxMemory = 0;
    /// Memory the documents read before this one still take while it is read.
    qint64 memoryHeld = 0;
    /// Characters that all references to the document's own entities may add together.
    qint64 maxEntityExpansion = 0;
    /// The reader keeps the document as a tree of nodes (a DOM), not only its text.
    bool buildsTree = true;

    /// The book's own files: container, package document, NCX, navigation document and
    /// encryption list. The memory limit is for all of them held at once.
    static XmlLimits bookFile();
    /// A content document: as the web engine is given it to read as XML, and its text read to
    /// find words in it.
    static XmlLimits contentDocument();
    /// A FictionBook: the whole book in one document, its pictures written in it as text.
    static XmlLimits fictionBook();
};

/// Watches a QXmlStreamReader while it reads a document and stops it with an error once the
/// document passes a limit. The reader checks entity expansion itself, with a limit set here
/// from the document's size.
class XmlLimitCheck {
public:
    /// `what` names the document in messages; `documentSize` is its size in bytes.
    XmlLimitCheck(const XmlLimits& limits, const QString& what, qint64 documentSize);

    /// Sets the limits the reader keeps itself. Call before the first token.
    void prepare(QXmlStreamReader& reader) const;
    /// Checks the token the reader has just read; raises an error on the reader when the
    /// document passes a limit. Returns false then.
    bool check(QXmlStreamReader& reader);
    /// True when the reader was stopped by a limit (and not by a fault in the XML).
    bool refused() const { return !m_refusal.isEmpty(); }
    /// The message of the refusal, naming the document and the limit; empty when none.
    const QString& refusal() const { return m_refusal; }
    /// Memory the document read so far takes once it is a tree.
    qint64 memory() const { return m_memory - m_limits.memoryHeld; }

    /// Characters one reference to an entity may expand to in a document of `documentSize`
    /// bytes: small enough that every reference the document can hold together stays within
    /// the limits.
    int entityExpansionLimit() const;

private:
    bool refuse(QXmlStreamReader& reader, const QString& reason);
    bool checkElement(QXmlStreamReader& reader);
    bool checkDeclarations(QXmlStreamReader& reader);
    bool add(QXmlStreamReader& reader, qint64 bytes);

    XmlLimits m_limits;
    QString m_what;
    qint64 m_documentSize = 0;
    int m_depth = 0;
    qint64 m_memory = 0;
    QString m_refusal;
};

/// Reads `data` once with the limits checked and returns why it is refused, naming it `what`;
/// empty when it stays within the limits (or is not well-formed XML, which its parser tells).
/// `memory`, when given, receives what the document takes as a tree.
QString xmlLimitRefusal(const QByteArray& data, const QString& what, const XmlLimits& limits,
                        qint64* memory = nullptr);
