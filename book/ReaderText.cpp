/*
 * Streams an XHTML document with QXmlStreamReader and fills a ReaderText from its first body.
 * TextReader follows element depth to tell whether a token is in the body, in a script, style
 * sheet or template, in a ruby annotation or in the head's title. It hands visible characters to
 * TextCollector, which folds blanks and counts places. A wanted anchor gets the collector's place
 * when its element starts. Once the text is complete, indexPlaces() stores a checkpoint every
 * PlaceStep characters, so placeAt() counts at most PlaceStep characters instead of the whole
 * text.
 */
#include "book/ReaderText.h"

#include "book/XmlLimits.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace {

// Spacing of the place checkpoints: for index 600, placeAt starts from the checkpoint of index 512
// and counts the 88 characters after it.
constexpr int PlaceStep = 256;

/// Elements whose content is never text of the page.
bool isHiddenContent(QStringView name) {
    return name == u"script" || name == u"style" || name == u"template";
}

/// Ruby annotations: shown above the text, they would cut its words in two.
bool isAnnotation(QStringView name) {
    return name == u"rt" || name == u"rp";
}

/// Elements that start a line of their own, or break one (in alphabetical order).
bool separatesWords(QStringView name) {
    static const QStringView blocks[] = {
        u"address",  u"article",    u"aside",   u"blockquote", u"body",   u"br",     u"caption",
        u"dd",       u"desc",       u"details", u"dialog",     u"div",    u"dl",     u"dt",
        u"fieldset", u"figcaption", u"figure",  u"footer",     u"form",   u"h1",     u"h2",
        u"h3",       u"h4",         u"h5",      u"h6",         u"header", u"hgroup", u"hr",
        u"img",      u"li",         u"main",    u"math",       u"nav",    u"ol",     u"p",
        u"pre",      u"section",    u"summary", u"svg",        u"table",  u"tbody",  u"td",
        u"tfoot",    u"th",         u"thead",   u"title",      u"tr",     u"ul"};
    // binary_search needs the table sorted, so a name added out of alphabetical order would never
    // be found.
    return std::binary_search(std::begin(blocks), std::end(blocks), name);
}

/// Collects the reader's text while the document is read.
class TextCollector {
public:
    explicit TextCollector(ReaderText& out) : m_out(out) {}

    // Only marks a pending blank: it is written before the next visible character, so separations
    // before any text, at the end, or several in a row leave no leading, trailing or doubled
    // blank.
    void separate() { m_blank = true; }
    void add(QStringView characters) {
        for (const QChar c : characters) {
            if (isPlaceBlank(c)) {
                m_blank = true;
                continue;
            }
            // Text "a  \n b" becomes "a b"; the written blank is not counted, so m_place stays the
            // number of non-blank characters so far.
            if (m_blank && !m_out.text.isEmpty())
                m_out.text += u' ';
            m_blank = false;
            m_out.text += c;
            ++m_place;
        }
    }
    int place() const { return m_place; }

private:
    ReaderText& m_out;
    int m_place = 0;
    bool m_blank = false;
};

/// The id of the element just started, or its name (old-style anchors), when one is wanted.
QString wantedAnchor(const QXmlStreamReader& xml, const QSet<QString>& anchors) {
    if (anchors.isEmpty())
        return {};
    const QXmlStreamAttributes attributes = xml.attributes();
    // id is tried before name, so an element carrying both is recorded under its id when that one
    // is wanted.
    for (const QLatin1StringView attribute : {QLatin1StringView("id"), QLatin1StringView("name")}) {
        const QStringView value = attributes.value(attribute);
        if (!value.isEmpty() && anchors.contains(value.toString()))
            return value.toString();
    }
    return {};
}

} // namespace

int ReaderText::placeAt(int index) const {
    // Out-of-range indexes are clamped, so -5 gives place 0.
    index = std::clamp(index, 0, int(text.size()));
    const size_t step = size_t(index / PlaceStep);
    int place = step < m_steps.size() ? m_steps[step] : 0;
    // Adds the non-blank characters between the checkpoint's index and `index`.
    for (int i = int(step) * PlaceStep; i < index; ++i) {
        if (!isPlaceBlank(text.at(i)))
            ++place;
    }
    return place;
}

void ReaderText::indexPlaces() {
    m_steps.clear();
    int place = 0;
    // Checkpoint k holds the place at index k*PlaceStep: 600 characters give checkpoints at 0, 256
    // and 512.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i % PlaceStep == 0)
            m_steps.push_back(place);
        if (!isPlaceBlank(text.at(i)))
            ++place;
    }
}

namespace {

/// Where the reader is in the document while reading it.
class TextReader {
public:
    TextReader(QXmlStreamReader& xml, ReaderText& out, const QSet<QString>& anchors)
        : m_xml(xml), m_out(out), m_anchors(anchors), m_collector(out) {}

    void start() {
        // Depth grows for every element, in or out of the body, so that end() can match it.
        ++m_depth;
        if (m_bodyDepth < 0)
            return;
        // Once inside a hidden element, every descendant also raises m_hiddenDepth, which keeps
        // start and end balanced.
        if (m_hiddenDepth > 0 || (m_bodyDepth > 0 && isHiddenContent(m_xml.name()))) {
            ++m_hiddenDepth;
        } else if (m_bodyDepth > 0) {
            startInBody();
        } else if (m_depth == 2 && m_xml.name() == u"body") {
            m_bodyDepth = m_depth;
        } else if (m_depth == 3 && m_xml.name() == u"title" && !m_titleRead) {
            m_inTitle = true;
        }
    }

    void end() {
        // Depth is still that of the closing element here, so only the title's own end stops
        // reading it.
        if (m_inTitle && m_depth == 3) {
            m_inTitle = false;
            m_titleRead = true;
            m_out.title = m_out.title.simplified();
        }
        if (m_hiddenDepth > 0) {
            --m_hiddenDepth;
        } else if (m_bodyDepth > 0) {
            // After the first body, start() ignores everything, so a later body adds no text.
            if (m_depth == m_bodyDepth)
                m_bodyDepth = -1; // only the first body counts
            else
                endInBody();
        }
        --m_depth;
    }

    void characters() {
        if (m_inTitle)
            m_out.title += m_xml.text();
        if (m_bodyDepth > 0 && m_hiddenDepth == 0)
            m_collector.add(m_xml.text());
    }

private:
    void startInBody() {
        if (separatesWords(m_xml.name()))
            m_collector.separate();
        if (m_annotationDepth > 0) {
            ++m_annotationDepth;
        } else if (isAnnotation(m_xml.name())) {
            m_annotationDepth = 1;
            // The annotation's range starts where its first character, or the pending blank before
            // it, will be written.
            m_annotationStart = int(m_out.text.size());
        }
        const QString anchor = wantedAnchor(m_xml, m_anchors);
        if (!anchor.isEmpty() && !m_out.anchors.contains(anchor))
            m_out.anchors.insert(anchor, m_collector.place());
    }

    void endInBody() {
        if (separatesWords(m_xml.name()))
            m_collector.separate();
        // Returns unless this closes the outermost annotation.
        if (m_annotationDepth == 0 || --m_annotationDepth > 0)
            return;
        int first = m_annotationStart;
        if (first < m_out.text.size() && m_out.text.at(first) == u' ')
            ++first; // the blank before the annotation still parts the words around it
        // An annotation that added no visible text leaves no range.
        if (first < m_out.text.size())
            m_out.unsearched.emplace_back(first, int(m_out.text.size()));
    }

    QXmlStreamReader& m_xml;
    ReaderText& m_out;
    const QSet<QString>& m_anchors;
    TextCollector m_collector;
    int m_depth = 0;
    int m_bodyDepth = 0;   // the body's depth while inside it; -1 after it
    int m_hiddenDepth = 0; // inside a script, a style sheet or a template
    int m_annotationDepth = 0;
    int m_annotationStart = 0;
    bool m_inTitle = false;
    bool m_titleRead = false;
};

} // namespace

bool readReaderText(const QByteArray& document, ReaderText& out, const QSet<QString>& anchors) {
    // Starts from an empty result, so nothing from an earlier read remains.
    out = ReaderText();
    const XmlLimits limits = XmlLimits::contentDocument();
    // Oversized input is refused before parsing begins.
    if (document.size() > limits.maxBytes)
        return false;
    XmlLimitCheck check(limits, QStringLiteral("document"), document.size());
    QXmlStreamReader xml(document);
    check.prepare(xml);
    TextReader reader(xml, out, anchors);
    // Guesses half the bytes as text, since markup takes the rest; squeeze() later releases what
    // is unused.
    out.text.reserve(document.size() / 2);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (!check.check(xml))
            return false;
        if (token == QXmlStreamReader::StartElement)
            reader.start();
        else if (token == QXmlStreamReader::EndElement)
            reader.end();
        else if (token == QXmlStreamReader::Characters)
            reader.characters();
        else if (token == QXmlStreamReader::EntityReference)
            return false; // an entity the document declares itself: its text is unknown here
    }
    if (xml.hasError())
        return false;
    out.text.squeeze();
    // Must run after the text is final, because placeAt reads the checkpoints against it.
    out.indexPlaces();
    return true;
}
