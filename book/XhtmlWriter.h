#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

/// Writes one XHTML document of a converted book: the head with its title, language and style,
/// then the body, whose elements the caller writes through xml().
class XhtmlWriter {
public:
    static inline const QString XhtmlNamespace = QStringLiteral("http://www.w3.org/1999/xhtml");
    static inline const QString OpsNamespace = QStringLiteral("http://www.idpf.org/2007/ops");

    /// Starts the document and its body. `style`, when given, is the text of a style element.
    /// `styleSheets` are the addresses of style sheets it links.
    explicit XhtmlWriter(const QString& title, const QString& language = {},
                         const QString& style = {}, const QStringList& styleSheets = {});

    QXmlStreamWriter& xml() { return m_xml; }
    /// Writes `text` in the current element, without the characters XML cannot hold.
    void characters(const QString& text) { m_xml.writeCharacters(clean(text)); }
    /// `text` without the control characters XML cannot hold (all but tab, line feed and
    /// carriage return) and without unpaired surrogates.
    static QString clean(const QString& text);
    /// Writes `text` as an element `element` (p, h1, ...); `id` when not empty.
    void textElement(const QString& element, const QString& text, const QString& id = {});
    /// Ends the body and the document and returns its bytes.
    QByteArray finish();

private:
    QByteArray m_data;
    QXmlStreamWriter m_xml;
};
