#include "app/DescriptionText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A document that never fetches what the markup names (a picture, a style sheet): only its text
// is wanted, and a book's description must not make the reader read other files.
class TextOnlyDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

bool hasTags(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z!/]"));
    return text.contains(tag);
}

bool hasReferences(const QString& text) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    return text.contains(reference);
}

// A paragraph's text with its line breaks, without pictures and doubled blanks (what stood
// around a picture or an ignored element).
QString paragraphText(QString text) {
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = line.replace(blanks, QStringLiteral(" ")).trimmed();
    return lines.join(u'\n').trimmed();
}

} // namespace

QString descriptionText(const QString& description) {
    const bool tags = hasTags(description);
    if (!tags && !hasReferences(description))
        return description.trimmed();
    QString html = description;
    if (!tags) {
        // Only escaped characters: the line breaks are the writer's own and stay.
        html.replace(u'\n', QStringLiteral("<br>"));
    }
    TextOnlyDocument document;
    document.setHtml(html);
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = paragraphText(block.text());
        if (!text.isEmpty())
            paragraphs << text;
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}
