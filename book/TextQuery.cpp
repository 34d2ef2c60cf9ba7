#include "book/TextQuery.h"

#include "book/ReaderText.h"

#include <QHash>
#include <algorithm>

namespace {

/// Characters a search passes over: soft hyphens and zero-width spaces sit inside words.
bool isIgnored(char32_t c) {
    return c == 0x00AD || c == 0x200B || c == 0x2060 || c == 0xFEFF;
}

/// Typographic apostrophes and quotes match the ones a keyboard types.
char32_t typedForm(char32_t c) {
    switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201B:
    case 0x2032:
    case 0x02BC:
        return u'\'';
    case 0x201C:
    case 0x201D:
    case 0x201F:
    case 0x2033:
        return u'"';
    default:
        return c;
    }
}

/// Decompositions that only dress a letter up: accents, ligatures, wide and narrow forms,
/// presentation forms. Hangul syllables stay whole, so that a syllable never matches a part
/// of another one.
bool takesApart(char32_t c) {
    if (c >= 0xAC00 && c <= 0xD7A3)
        return false;
    switch (QChar::decompositionTag(c)) {
    case QChar::Canonical:
    case QChar::Compat:
    case QChar::Font:
    case QChar::NoBreak:
    case QChar::Wide:
    case QChar::Narrow:
    case QChar::Initial:
    case QChar::Medial:
    case QChar::Final:
    case QChar::Isolated:
        return true;
    default:
        return false;
    }
}

/// Accents and vowel points set aside when the case need not match. The voicing marks of
/// Japanese kana make other syllables, not accents, and stay.
bool isAccent(char32_t c) {
    if (QChar::category(c) != QChar::Mark_NonSpacing || c == 0x3099 || c == 0x309A)
        return false;
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Inherited || script == QChar::Script_Common ||
           script == QChar::Script_Hebrew || script == QChar::Script_Arabic;
}

void appendCodePoint(char32_t c, QString& out) {
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

void appendLoose(char32_t c, QString& out) {
    if (takesApart(c)) {
        const QString parts = QChar::decomposition(c);
        for (const char32_t part : parts.toUcs4())
            appendLoose(part, out);
        return;
    }
    if (isAccent(c))
        return;
    appendCodePoint(QChar::toCaseFolded(c), out);
}

/// The form of `c` that is compared when case and accents do not matter; cached, since a
/// book uses few letters beyond ASCII over and over.
const QString& looseForm(char32_t c) {
    thread_local QHash<char32_t, QString> forms;
    auto it = forms.find(c);
    if (it == forms.end()) {
        QString form;
        appendLoose(c, form);
        it = forms.insert(c, form);
    }
    return *it;
}

/// Scripts written without blanks between words: any of their letters ends a word.
bool isUnspacedScript(char32_t c) {
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

bool isWordCharacter(char32_t c) {
    return (QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == u'_') && !isUnspacedScript(c);
}

char32_t codePointBefore(const QString& text, int index) {
    if (index <= 0)
        return 0;
    if (index >= 2 && text[index - 1].isLowSurrogate() && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], text[index - 1]);
    return text[index - 1].unicode();
}

char32_t codePointAt(const QString& text, int index) {
    if (index >= text.size())
        return 0;
    if (index + 1 < text.size() && text[index].isHighSurrogate() &&
        text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[index], text[index + 1]);
    return text[index].unicode();
}

bool isWholeWords(const QString& text, TextMatch m) {
    const auto runsOn = [](char32_t outside, char32_t inside) {
        return isWordCharacter(outside) && isWordCharacter(inside);
    };
    return !runsOn(codePointBefore(text, m.start), codePointAt(text, m.start)) &&
           !runsOn(codePointAt(text, m.end), codePointBefore(text, m.end));
}

/// The end of the character at `index`, with the accents after it that the search set aside.
int characterEnd(const QString& text, int index, bool matchCase) {
    int end = index + 1 < text.size() && text[index].isHighSurrogate() ? index + 2 : index + 1;
    while (!matchCase && end < text.size() && isAccent(codePointAt(text, end)))
        end += QChar::requiresSurrogates(codePointAt(text, end)) ? 2 : 1;
    return end;
}

} // namespace

FoldedText::FoldedText(QStringView text, bool matchCase,
                       const std::vector<std::pair<int, int>>& skip)
    : m_matchCase(matchCase) {
    m_folded.resize(text.size() + 16);
    auto skipped = skip.begin();
    const QChar* data = text.data();
    for (qsizetype i = 0; i < text.size();) {
        while (skipped != skip.end() && skipped->second <= i)
            ++skipped;
        if (skipped != skip.end() && skipped->first <= i) {
            i = skipped->second;
            continue;
        }
        const char16_t u = data[i].unicode();
        if (u < 0x80) {
            // Most of a book's text: blanks are single already, letters only change case.
            if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f')
                addBlank(int(i));
            else
                add(!matchCase && u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u, int(i));
            ++i;
            continue;
        }
        const bool pair =
            i + 1 < text.size() && data[i].isHighSurrogate() && data[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(data[i], data[i + 1]) : u;
        addCharacter(c, int(i), pair ? 2 : 1);
        i += pair ? 2 : 1;
    }
    if (m_size > 0 && m_folded.at(m_size - 1) == u' ')
        --m_size;
    m_folded.resize(m_size);
    m_folded.squeeze();
}

void FoldedText::addCharacter(char32_t c, int index, int length) {
    if (QChar::isSpace(c)) {
        addBlank(index);
        return;
    }
    if (isIgnored(c))
        return;
    c = typedForm(c);
    if (m_matchCase || c < 0x80) {
        QString units;
        appendCodePoint(m_matchCase || c < u'A' || c > u'Z' ? c : c + 32, units);
        addUnits(units, index, length);
    } else {
        addUnits(looseForm(c), index, length);
    }
}

void FoldedText::addBlank(int index) {
    if (m_size > 0 && m_folded.at(m_size - 1) != u' ')
        add(u' ', index);
}

void FoldedText::addUnits(QStringView units, int index, int length) {
    // The units of one character lead back into it: the first to its start, the others to
    // its last unit.
    for (qsizetype k = 0; k < units.size(); ++k)
        add(units[k].unicode(), index + std::min(int(k), length - 1));
}

void FoldedText::add(char16_t unit, int origin) {
    if (m_size == m_folded.size())
        m_folded.resize(m_size * 2 + 16);
    // Where a unit does not lead to the character after the one before, its origin is noted.
    if (m_anchors.empty() || origin != m_anchors.back().origin + (m_size - m_anchors.back().unit))
        m_anchors.push_back({int(m_size), origin});
    m_folded[m_size++] = QChar(unit);
}

int FoldedText::origin(qsizetype unit) const {
    const auto after =
        std::upper_bound(m_anchors.begin(), m_anchors.end(), unit,
                         [](qsizetype u, const Anchor& anchor) { return u < anchor.unit; });
    const Anchor& anchor = *(after - 1);
    return anchor.origin + int(unit - anchor.unit);
}

TextQuery::TextQuery(const QString& text, SearchOptions options)
    : m_text(text), m_options(options), m_folded(FoldedText(text, options.matchCase).folded()) {}

std::vector<TextMatch> TextQuery::findIn(const ReaderText& text) const {
    if (isEmpty() || text.text.isEmpty())
        return {};
    return findIn(text, FoldedText(text.text, m_options.matchCase, text.unsearched));
}

std::vector<TextMatch> TextQuery::findIn(const ReaderText& text, const FoldedText& folded) const {
    std::vector<TextMatch> matches;
    if (isEmpty() || text.text.isEmpty())
        return matches;
    const QString& haystack = folded.folded();
    for (qsizetype at = haystack.indexOf(m_folded); at >= 0;) {
        const qsizetype last = at + m_folded.size() - 1;
        const TextMatch match{folded.origin(at),
                              characterEnd(text.text, folded.origin(last), m_options.matchCase)};
        if (!m_options.wholeWords || isWholeWords(text.text, match)) {
            matches.push_back(match);
            at = haystack.indexOf(m_folded, at + m_folded.size());
        } else {
            at = haystack.indexOf(m_folded, at + 1);
        }
    }
    return matches;
}

QString matchContext(const QString& text, TextMatch match, int width, int& foundAt) {
    // Cut at a blank near the edge, so that no word is shown in part.
    int first = std::max(0, match.start - width);
    if (first > 0 && text.at(first - 1) != u' ') {
        const qsizetype blank = text.indexOf(u' ', first);
        if (blank >= 0 && blank < match.start)
            first = int(blank) + 1;
    }
    int last = std::min(int(text.size()), match.end + width);
    if (last < text.size() && text.at(last) != u' ') {
        const qsizetype blank = text.lastIndexOf(u' ', last);
        if (blank >= match.end)
            last = int(blank);
    }
    QString context;
    if (first > 0)
        context += QStringLiteral("… ");
    foundAt = int(context.size()) + (match.start - first);
    context += QStringView(text).mid(first, last - first);
    if (last < text.size())
        context += QStringLiteral(" …");
    return context;
}
