#include "book/DocumentText.h"

#include "book/XmlLimits.h"

#include <QXmlStreamReader>

bool DocumentPlainText(const QByteArray& document, QString& text) {
    const XmlLimits limits = XmlLimits::contentDocument();
    if (document.size() > limits.maxBytes)
        return false;
    XmlLimitCheck check(limits, QStringLiteral("document"), document.size());
    QXmlStreamReader xml(document);
    check.prepare(xml);
    QString collected;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!check.check(xml))
            return false;
        if (xml.tokenType() == QXmlStreamReader::Characters)
            collected += xml.text();
        else if (xml.tokenType() == QXmlStreamReader::EntityReference)
            return false; // an entity the document declares itself: its text is unknown here
    }
    if (xml.hasError())
        return false;
    text = collected.simplified();
    return true;
}

bool DocumentMayContain(const QByteArray& document, const QString& text) {
    QString plain;
    if (!DocumentPlainText(document, plain))
        return true;
    return plain.contains(text.simplified(), Qt::CaseInsensitive);
}

QString DocumentTitle(const QByteArray& document) {
    // Titles are short: the document's own entities may add little to one.
    XmlLimits limits = XmlLimits::contentDocument();
    limits.maxEntityExpansion = 64 * 1024;
    XmlLimitCheck check(limits, QStringLiteral("document"), document.size());
    QXmlStreamReader xml(document);
    check.prepare(xml);
    bool inHead = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (!check.check(xml))
            return {};
        if (token == QXmlStreamReader::EndElement && xml.name() == u"head")
            return {};
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"head")
            inHead = true;
        else if (xml.name() == u"body")
            return {};
        else if (inHead && xml.name() == u"title") {
            const QString title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            return xml.hasError() ? QString() : title.simplified();
        }
    }
    return {};
}
