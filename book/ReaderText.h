#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

/// The text of a document's body as a reader sees it, and where things stand in it.
///
/// A place in a document is the number of characters (UTF-16 units) of its body's text that
/// are not blanks (space, tab, line feed, carriage return, form feed) before a point, leaving
/// out the content of scripts, style sheets and templates. The view counts the same characters
/// of the same text, however it lays the document out, so a place read here leads to the same
/// text in the view, and to its page in any size, zoom or page display.
struct ReaderText {
    /// The body's text: blanks made one, and a blank between blocks (paragraphs, headings, list
    /// items, cells, line breaks), so that the words of two blocks never run together. It
    /// neither starts nor ends with a blank.
    QString text;
    /// Ranges [first, last) of `text` that a search passes over: ruby annotations, which stand
    /// between the letters of the words they annotate.
    std::vector<std::pair<int, int>> unsearched;
    /// The places of the elements asked for, by id (or by name, for old-style anchors).
    QHash<QString, int> anchors;
    /// The document's title (its head's `title`), blanks made one.
    QString title;

    /// The place of `text`'s character at `index` (or of its end, for `text.size()`).
    int placeAt(int index) const;

    /// Sets the places read from `text`; done by readReaderText().
    void indexPlaces();

private:
    /// The place at every PlaceStep-th character of `text`.
    std::vector<int> m_steps;
};

/// Reads the reader's text of the XHTML `document`, with the places of the elements whose id
/// (or name) is in `anchors`. Returns false when the document is not well-formed XML, passes
/// the limits of a content document or uses entities it declares itself: nothing can be said
/// of its text then.
bool readReaderText(const QByteArray& document, ReaderText& out, const QSet<QString>& anchors = {});

/// True for the blanks that places leave out.
inline bool isPlaceBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}
