/*
 * Reads a book's rendition settings from its package document. read() takes the book-wide layout
 * and spread choice from the metadata's meta properties and the page progression from the spine
 * attribute. It then builds one DocumentRendition per itemref with an idref, in spine order.
 * assign() must come next, with a ReadingOrder built from the same spine, to key each
 * reading-order document by documentKey so of() can find it from any URL of that document. A spine
 * index out of range or a URL outside the order falls back to the book-wide fixed flag with an
 * Auto spread.
 */
#include "book/Rendition.h"

#include "book/Pagination.h"
#include "book/ReadingOrder.h"
#include "book/XmlPath.h"
#include "util/Ascii.h"

namespace {

const QString OpfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");

bool isMeta(const QDomNode& node) {
    // A meta element counts either unprefixed or prefixed with the OPF namespace.
    return node.nodeName() == QStringLiteral("meta") ||
           isPrefixedElement(node, QStringLiteral("meta"), OpfNamespace);
}

/// The value of the metadata's first `<meta property="...">` of `property`; empty without one.
QString metaProperty(const QDomNode& metadata, const QString& property) {
    const QDomNodeList children = metadata.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode node = children.item(i);
        // The property is compared exactly after trimming, so letter case matters; the first match
        // wins.
        if (isMeta(node) && attributeText(node, QStringLiteral("property")).trimmed() == property)
            return nodeText(node).trimmed();
    }
    return {};
}

PageProgression progressionOf(const QDomNode& spine) {
    const QString direction =
        attributeText(spine, QStringLiteral("page-progression-direction")).trimmed();
    // Letter case is ignored here; an absent or other value gives Default.
    if (Ascii::equalsIgnoreCase(direction, QStringLiteral("rtl")))
        return PageProgression::RightToLeft;
    if (Ascii::equalsIgnoreCase(direction, QStringLiteral("ltr")))
        return PageProgression::LeftToRight;
    return PageProgression::Default;
}

/// The presentation a spine item's `properties` give, over the book's own.
DocumentRendition itemRendition(const QString& properties, bool fixedByDefault) {
    DocumentRendition rendition;
    rendition.fixedLayout = fixedByDefault;
    // Properties are applied in order, so a later one overrides an earlier one of its kind:
    // "rendition:page-spread-left rendition:page-spread-right" gives Right. Unknown properties are
    // ignored.
    for (const QString& property : properties.split(u' ', Qt::SkipEmptyParts)) {
        if (property == QStringLiteral("rendition:layout-pre-paginated"))
            rendition.fixedLayout = true;
        else if (property == QStringLiteral("rendition:layout-reflowable"))
            rendition.fixedLayout = false;
        // Books made before the rendition properties name the sides without a prefix.
        else if (property == QStringLiteral("rendition:page-spread-left") ||
                 property == QStringLiteral("page-spread-left"))
            rendition.spread = PageSpread::Left;
        else if (property == QStringLiteral("rendition:page-spread-right") ||
                 property == QStringLiteral("page-spread-right"))
            rendition.spread = PageSpread::Right;
        else if (property == QStringLiteral("rendition:page-spread-center") ||
                 property == QStringLiteral("rendition:spread-none"))
            rendition.spread = PageSpread::Center;
    }
    return rendition;
}

} // namespace

void Rendition::clear() {
    m_progression = PageProgression::Default;
    m_fixedByDefault = false;
    m_spineItems.clear();
    m_byDocument.clear();
    m_fixedDocuments = 0;
}

void Rendition::read(const QDomNode& metadata, const QDomNode& spine) {
    clear();
    // Only the exact value "pre-paginated" makes documents fixed; any other value, or none, leaves
    // them reflowable.
    m_fixedByDefault = metaProperty(metadata, QStringLiteral("rendition:layout")) ==
                       QStringLiteral("pre-paginated");
    // A book that wants no spreads shows each page alone.
    const bool noSpreads =
        metaProperty(metadata, QStringLiteral("rendition:spread")) == QStringLiteral("none");
    m_progression = progressionOf(spine);
    // One presentation per spine item that Book::spine() keeps: those with an idref.
    const QDomNodeList children = spine.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode itemref = children.item(i);
        if (attributeText(itemref, QStringLiteral("idref")).isEmpty())
            continue;
        DocumentRendition item = itemRendition(
            attributeText(itemref, QStringLiteral("properties")).simplified(), m_fixedByDefault);
        // A book-wide "none" overrides each item's own spread, even an explicit left or right.
        if (noSpreads)
            item.spread = PageSpread::Center;
        m_spineItems.push_back(item);
    }
}

void Rendition::assign(const ReadingOrder& order) {
    m_byDocument.clear();
    m_fixedDocuments = 0;
    const auto& documents = order.documents();
    for (size_t i = 0; i < documents.size(); ++i) {
        // Guide documents have -1 as their spine item, and spineItem() gives them the book's
        // default.
        const int item = i < order.spineItems().size() ? order.spineItems()[i] : -1;
        const DocumentRendition rendition = spineItem(item);
        m_byDocument.insert(documentKey(pageUrl(*documents[i])), rendition);
        // Counts documents of the order, which hasFixedLayout() relies on.
        if (rendition.fixedLayout)
            ++m_fixedDocuments;
    }
}

DocumentRendition Rendition::spineItem(int index) const {
    // Covers -1 for guide documents and any index past the spine items read.
    if (index < 0 || size_t(index) >= m_spineItems.size())
        return {m_fixedByDefault, PageSpread::Auto};
    return m_spineItems[size_t(index)];
}

DocumentRendition Rendition::of(const QString& url) const {
    return m_byDocument.value(documentKey(url),
                              DocumentRendition{m_fixedByDefault, PageSpread::Auto});
}

QHash<QString, DocumentRendition> Rendition::fixedDocuments() const {
    QHash<QString, DocumentRendition> fixed;
    // Filters a copy of the map, keeping its keys.
    for (auto i = m_byDocument.constBegin(); i != m_byDocument.constEnd(); ++i) {
        if (i.value().fixedLayout)
            fixed.insert(i.key(), i.value());
    }
    return fixed;
}

QString Rendition::progressionName(PageProgression progression) {
    switch (progression) {
    case PageProgression::LeftToRight:
        return QStringLiteral("ltr");
    case PageProgression::RightToLeft:
        return QStringLiteral("rtl");
    case PageProgression::Default:
        break;
    }
    // Default, and any value the switch does not name, gives "default".
    return QStringLiteral("default");
}
