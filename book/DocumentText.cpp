/*
 * Finds an XHTML document's title by streaming its tokens instead of building a tree, with
 * XmlLimitCheck guarding size and entity expansion. Reading stops at the end of head or the start
 * of body, so a title anywhere else is never taken.
 */
#include "book/DocumentText.h"

#include "book/XmlLimits.h"

#include <QXmlStreamReader>

QString documentTitle(const QByteArray& document) {
    // Titles are short: the document's own entities may add little to one.
    XmlLimits limits = XmlLimits::contentDocument();
    limits.maxEntityExpansion = 64 * 1024;
    XmlLimitCheck check(limits, QStringLiteral("document"), document.size());
    QXmlStreamReader xml(document);
    check.prepare(xml);
    bool inHead = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // A failed check returns empty at once, as does a head that closes without a title.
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
