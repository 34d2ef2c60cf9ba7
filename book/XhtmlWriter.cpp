/*
 * Builds one XHTML document in memory, with QXmlStreamWriter writing into m_data. The constructor
 * writes everything up to the opened body, callers add elements, and finish closes the document
 * and returns the bytes. The title, link addresses and body text pass through clean before they
 * are written.
 */
#include "book/XhtmlWriter.h"

// m_data is declared before m_xml, so the buffer already exists when the writer is constructed on
// it.
XhtmlWriter::XhtmlWriter(const QString& title, const QString& language, const QString& style,
                         const QStringList& styleSheets)
    : m_xml(&m_data) {
    m_xml.writeStartDocument();
    // The XHTML namespace is the default, so elements written by plain name, such as head, body
    // and those of textElement, fall in it.
    m_xml.writeDefaultNamespace(XhtmlNamespace);
    m_xml.writeNamespace(OpsNamespace, QStringLiteral("epub"));
    m_xml.writeStartElement(XhtmlNamespace, QStringLiteral("html"));
    if (!language.isEmpty())
        m_xml.writeAttribute(QStringLiteral("xml:lang"), language);
    m_xml.writeStartElement(QStringLiteral("head"));
    m_xml.writeEmptyElement(QStringLiteral("meta"));
    m_xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("UTF-8"));
    m_xml.writeTextElement(QStringLiteral("title"), clean(title));
    for (const QString& sheet : styleSheets) {
        m_xml.writeEmptyElement(QStringLiteral("link"));
        m_xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
        m_xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
        m_xml.writeAttribute(QStringLiteral("href"), clean(sheet));
    }
    if (!style.isEmpty())
        m_xml.writeTextElement(QStringLiteral("style"), style);
    m_xml.writeEndElement();
    m_xml.writeStartElement(QStringLiteral("body"));
}

void XhtmlWriter::textElement(const QString& element, const QString& text, const QString& id) {
    m_xml.writeStartElement(element);
    if (!id.isEmpty())
        m_xml.writeAttribute(QStringLiteral("id"), id);
    characters(text);
    m_xml.writeEndElement();
}

QByteArray XhtmlWriter::finish() {
    // writeEndDocument closes every element still open, including any a caller left open through
    // xml().
    m_xml.writeEndDocument(); // closes the body and the root
    return m_data;
}

// A high surrogate is kept only with the low one that follows it, and both are copied. Lone
// surrogates, U+FFFE, U+FFFF and controls below 0x20 other than tab, line feed and carriage return
// are dropped.
QString XhtmlWriter::clean(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate() || c == QChar(0xFFFE) || c == QChar(0xFFFF) ||
                   (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}
