/*
 * Guards XML reading against documents that are too large, too deep or too costly in memory.
 * xmlLimitRefusal checks the byte size, then runs a QXmlStreamReader over the data and hands each
 * token to an XmlLimitCheck. The check tracks nesting depth and an estimate of the memory reading
 * would take, starting from memory other documents already hold. It refuses by raising an error on
 * the reader, and prepare sets the reader's own entity expansion limit before reading.
 */
#include "book/XmlLimits.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// What a document tree costs in memory, measured on Qt's DOM: every node is an object of its
// own, every name and value a string of two bytes a character (namespace names are copied into
// each element), and an element's first attribute allocates the table of its attributes.
constexpr qint64 ElementBytes = 350;
constexpr qint64 AttributeTableBytes = 2200;
constexpr qint64 AttributeBytes = 250;
// Charged per text, comment, entity reference, processing instruction and DTD token, and only when
// a tree is built.
constexpr qint64 NodeBytes = 200;
constexpr qint64 CharacterBytes = 2;

qint64 textBytes(QStringView text) {
    return text.size() * CharacterBytes;
}

QString tooLargeMessage(const QString& what, qint64 size, const XmlLimits& limits) {
    return QStringLiteral("The document \"%1\" is too large: it has %2 bytes, and at most %3 are "
                          "read")
        .arg(what)
        .arg(size)
        .arg(limits.maxBytes);
}

} // namespace

// Limits for the book's own XML files: at most 8 MiB and 256 levels deep, with buildsTree left at
// its default.
XmlLimits XmlLimits::bookFile() {
    XmlLimits limits;
    limits.maxBytes = 8 * MiB;
    limits.maxDepth = 256;
    limits.maxValueLength = 64 * 1024;
    limits.maxMemory = 224 * MiB;
    limits.maxEntityExpansion = 4 * MiB;
    return limits;
}

// Content documents may be larger, deeper and carry longer values. With buildsTree false, only
// their text is charged, not the per-node costs.
XmlLimits XmlLimits::contentDocument() {
    XmlLimits limits;
    limits.maxBytes = 32 * MiB;
    limits.maxDepth = 1024;
    limits.maxValueLength = 16 * MiB;
    limits.maxMemory = 128 * MiB;
    limits.maxEntityExpansion = 4 * MiB;
    limits.buildsTree = false;
    return limits;
}

// The bookFile limits with room for a 64 MiB file and 384 MiB of memory.
XmlLimits XmlLimits::fictionBook() {
    XmlLimits limits = bookFile();
    limits.maxBytes = 64 * MiB;
    limits.maxMemory = 384 * MiB;
    return limits;
}

XmlLimitCheck::XmlLimitCheck(const XmlLimits& limits, const QString& what, qint64 documentSize)
    : m_limits(limits), m_what(what), m_documentSize(documentSize), m_memory(limits.memoryHeld) {}

// A 3 MiB document with the 4 MiB allowance may hold 1 048 576 references of 4 characters each. A
// 30-byte one would get 419 430, clamped to 4096. An empty document counts as one reference.
int XmlLimitCheck::entityExpansionLimit() const {
    // A reference takes at least three bytes ("&e;"): the document holds at most a third of its
    // size in references, and each may expand to its share of the limit.
    const qint64 references = std::max<qint64>(1, m_documentSize / 3);
    return int(std::clamp<qint64>(m_limits.maxEntityExpansion / references, 1, 4096));
}

void XmlLimitCheck::prepare(QXmlStreamReader& reader) const {
    reader.setEntityExpansionLimit(entityExpansionLimit());
}

// Records the reason and raises it on the reader, which ends reading with an error. It returns
// false so callers can return its result directly.
bool XmlLimitCheck::refuse(QXmlStreamReader& reader, const QString& reason) {
    m_refusal = QStringLiteral("The document \"%1\" is refused: %2").arg(m_what, reason);
    reader.raiseError(m_refusal);
    return false;
}

// The estimate only grows, even as elements end, so it covers the whole document at once.
bool XmlLimitCheck::add(QXmlStreamReader& reader, qint64 bytes) {
    m_memory += bytes;
    if (m_memory <= m_limits.maxMemory)
        return true;
    const QString others = m_limits.memoryHeld > 0
                               ? QStringLiteral(" with the other documents of the book")
                               : QString();
    return refuse(reader, QStringLiteral("reading it%1 would take more than %2 MiB of memory")
                              .arg(others)
                              .arg(m_limits.maxMemory / MiB));
}

bool XmlLimitCheck::check(QXmlStreamReader& reader) {
    // When no tree is built, tokens are charged for their text only.
    const qint64 node = m_limits.buildsTree ? NodeBytes : 0;
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        return checkElement(reader);
    case QXmlStreamReader::EndElement:
        --m_depth;
        return true;
    case QXmlStreamReader::Characters:
        // Blank text between elements does not become a node.
        if (m_limits.buildsTree && reader.isWhitespace() && !reader.isCDATA())
            return true;
        return add(reader, node + textBytes(reader.text()));
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::EntityReference:
        return add(reader, node + textBytes(reader.text()));
    case QXmlStreamReader::ProcessingInstruction:
        return add(reader, node + textBytes(reader.processingInstructionData()));
    case QXmlStreamReader::DTD:
        // The DTD's entity values are checked before its text is charged; && stops at a refusal,
        // so only one error is raised.
        return checkDeclarations(reader) && add(reader, node + textBytes(reader.text()));
    default:
        return true;
    }
}

bool XmlLimitCheck::checkElement(QXmlStreamReader& reader) {
    // Depth grows before the test: with maxDepth 256, the 257th nested element is refused. The
    // EndElement case undoes each step.
    if (++m_depth > m_limits.maxDepth)
        return refuse(
            reader,
            QStringLiteral("its elements are nested more than %1 deep").arg(m_limits.maxDepth));
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations()) {
        if (ns.namespaceUri().size() > m_limits.maxValueLength)
            return refuse(reader,
                          QStringLiteral("it has a namespace name of more than %1 characters")
                              .arg(m_limits.maxValueLength));
    }
    const QXmlStreamAttributes attributes = reader.attributes();
    qint64 bytes = 0;
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.value().size() > m_limits.maxValueLength)
            return refuse(reader,
                          QStringLiteral("it has an attribute value of more than %1 characters")
                              .arg(m_limits.maxValueLength));
        // Attribute values are always charged. Names, namespace names and the per-attribute
        // overhead are charged only when a tree is built.
        bytes += textBytes(attribute.value());
        if (m_limits.buildsTree)
            bytes += AttributeBytes + textBytes(attribute.qualifiedName()) +
                     textBytes(attribute.namespaceUri());
    }
    if (m_limits.buildsTree) {
        bytes +=
            ElementBytes + textBytes(reader.qualifiedName()) + textBytes(reader.namespaceUri());
        // The attribute table is charged once for each element that has attributes, not once per
        // attribute.
        if (!attributes.isEmpty())
            bytes += AttributeTableBytes;
    }
    return add(reader, bytes);
}

bool XmlLimitCheck::checkDeclarations(QXmlStreamReader& reader) {
    const int limit = entityExpansionLimit();
    // A declared value may be no longer than what one reference may expand to, the same number
    // prepare gave the reader.
    for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations()) {
        if (entity.value().size() > limit)
            return refuse(reader,
                          QStringLiteral("its entity \"%1\" has %2 characters; a document of %3 "
                                         "bytes may declare entities of at most %4")
                              .arg(entity.name().toString())
                              .arg(entity.value().size())
                              .arg(m_documentSize)
                              .arg(limit));
    }
    return true;
}

QString xmlLimitRefusal(const QByteArray& data, const QString& what, const XmlLimits& limits,
                        qint64* memory) {
    // Oversized data is refused before any parsing.
    if (data.size() > limits.maxBytes)
        return tooLargeMessage(what, data.size(), limits);
    XmlLimitCheck check(limits, what, data.size());
    QXmlStreamReader reader(data);
    check.prepare(reader);
    // atEnd also turns true on a parse error, so malformed XML ends the loop; only a refusal by
    // the check breaks out early.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!check.check(reader))
            break;
    }
    // The estimate is reported even when the document was refused, and then covers only the tokens
    // read up to the refusal.
    if (memory)
        *memory = check.memory();
    return check.refusal();
}
