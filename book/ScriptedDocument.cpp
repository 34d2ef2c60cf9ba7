#include "book/ScriptedDocument.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

/// Elements whose content a reader never sees as text of the page.
bool isHiddenContent(QStringView name) {
    return name == u"script" || name == u"style" || name == u"template";
}

/// Elements that show something by themselves, without text.
bool showsByItself(QStringView name) {
    static const QStringList shown = {
        QStringLiteral("img"),    QStringLiteral("svg"),    QStringLiteral("image"),
        QStringLiteral("video"),  QStringLiteral("audio"),  QStringLiteral("object"),
        QStringLiteral("embed"),  QStringLiteral("iframe"), QStringLiteral("picture"),
        QStringLiteral("math"),   QStringLiteral("input"),  QStringLiteral("textarea"),
        QStringLiteral("select"), QStringLiteral("button"), QStringLiteral("hr"),
    };
    return shown.contains(name.toString());
}

} // namespace

bool isMadeByScripts(const QByteArray& document) {
    QXmlStreamReader xml(document);
    bool hasScript = false;
    bool inBody = false;
    int hiddenDepth = 0; // inside a script, a style sheet or a template
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"script")
                hasScript = true;
            if (hiddenDepth > 0 || isHiddenContent(xml.name())) {
                ++hiddenDepth;
            } else if (xml.name() == u"body") {
                inBody = true;
            } else if (inBody && showsByItself(xml.name())) {
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (hiddenDepth > 0)
                --hiddenDepth;
            else if (xml.name() == u"body")
                inBody = false;
            break;
        case QXmlStreamReader::Characters:
            if (inBody && hiddenDepth == 0 && !xml.isWhitespace())
                return false;
            break;
        case QXmlStreamReader::EntityReference:
            if (inBody && hiddenDepth == 0)
                return false; // an entity the document declares: it may well show text
            break;
        default:
            break;
        }
    }
    return !xml.hasError() && hasScript;
}
