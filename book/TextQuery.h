#pragma once

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

struct ReaderText;

/// How the text searched for must match.
struct SearchOptions {
    /// Letters match only in the same case and with the same accents.
    bool matchCase = false;
    /// A hit is whole words: no letter or digit of a word runs on right before or after it.
    bool wholeWords = false;

    bool operator==(const SearchOptions&) const = default;
};

/// One occurrence of the text searched for: the characters [start, end) of ReaderText::text.
struct TextMatch {
    int start = 0;
    int end = 0;

    bool operator==(const TextMatch&) const = default;
};

/// A text in the form a search compares: letter case and accents set aside unless the case is
/// to match, blanks of any kind one blank, typographic apostrophes and quotes typed ones, soft
/// hyphens and zero-width spaces left out. Each unit leads back to the character of the text
/// it comes from.
class FoldedText {
public:
    FoldedText() = default;
    /// `text` folded; the ranges [first, last) of `skip` (in order) are left out.
    FoldedText(QStringView text, bool matchCase, const std::vector<std::pair<int, int>>& skip = {});

    const QString& folded() const { return m_folded; }
    bool matchesCase() const { return m_matchCase; }
    /// The index in the text of the character that `unit` of the folded text comes from.
    int origin(qsizetype unit) const;

private:
    void addCharacter(char32_t c, int index, int length);
    void addBlank(int index);
    void addUnits(QStringView units, int index, int length);
    void add(char16_t unit, int origin);

    /// A unit whose origin does not follow from the one before: most units lead to the
    /// character after the one the unit before leads to.
    struct Anchor {
        int unit;
        int origin;
    };
    QString m_folded;
    qsizetype m_size = 0;
    std::vector<Anchor> m_anchors;
    bool m_matchCase = false;
};

/// The text searched for, ready to be found in documents as a reader expects: unless the case
/// is to match, letter case and accents are set aside (so "cafe" finds "Café"); blanks of any
/// kind match one another; typographic apostrophes and quotes match typed ones; soft hyphens
/// and zero-width spaces are passed over.
class TextQuery {
public:
    TextQuery() = default;
    TextQuery(const QString& text, SearchOptions options);

    const QString& text() const { return m_text; }
    SearchOptions options() const { return m_options; }
    /// True when nothing can be searched for (the text is empty or only blanks).
    bool isEmpty() const { return m_folded.isEmpty(); }

    /// Every occurrence in `text`, in order and none overlapping the one before.
    std::vector<TextMatch> findIn(const ReaderText& text) const;
    /// The same, with `text` folded already as the query's options fold it.
    std::vector<TextMatch> findIn(const ReaderText& text, const FoldedText& folded) const;

private:
    QString m_text;
    SearchOptions m_options;
    QString m_folded;
};

/// The words around `match` in `text`, about `width` characters on each side, cut at a blank
/// and marked with an ellipsis where they go on. `foundAt` receives where the match starts in
/// the result.
QString matchContext(const QString& text, TextMatch match, int width, int& foundAt);
