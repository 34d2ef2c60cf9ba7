#include "book/TextQuery.h"

#include "book/ReaderText.h"

#include <QHash>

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

/// `text` in the form that is compared, with, for each of its units, the index in `text`
/// of the character it comes from. Ranges of `skip` (sorted) are left out.
class FoldedText {
public:
    FoldedText(QStringView text, bool matchCase, const std::vector<std::pair<int, int>>& skip) {
        m_folded.reserve(text.size());
        m_origin.reserve(size_t(text.size()));
        auto skipped = skip.begin();
        for (qsizetype i = 0; i < text.size();) {
            while (skipped != skip.end() && skipped->second <= i)
                ++skipped;
            if (skipped != skip.end() && skipped->first <= i) {
                i = skipped->second;
                continue;
            }
            const bool pair = i + 1 < text.size() && text[i].isHighSurrogate() &&
                              text[i + 1].isLowSurrogate();
            const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            append(c, int(i), matchCase);
            i += pair ? 2 : 1;
        }
        if (m_folded.endsWith(u' ')) {
            m_folded.chop(1);
            m_origin.pop_back();
        }
    }

    const QString& folded() const { return m_folded; }
    int origin(qsizetype unit) const { return m_origin[size_t(unit)]; }

private:
    void append(char32_t c, int index, bool matchCase) {
        if (QChar::isSpace(c)) {
            if (!m_folded.isEmpty() && !m_folded.endsWith(u' '))
                add(u" ", index);
            return;
        }
        if (isIgnored(c))
            return;
        c = typedForm(c);
        if (matchCase) {
            QString unit;
            appendCodePoint(c, unit);
            add(unit, index);
        } else if (c < 0x80) {
            const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : char16_t(c);
            add(QStringView(&lower, 1), index);
        } else {
            add(looseForm(c), index);
        }
    }
    void add(QStringView units, int index) {
        m_folded += units;
        m_origin.insert(m_origin.end(), size_t(units.size()), index);
    }

    QString m_folded;
    std::vector<int> m_origin;
};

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

TextQuery::TextQuery(const QString& text, SearchOptions options)
    : m_text(text), m_options(options),
      m_folded(FoldedText(text, options.matchCase, {}).folded()) {}

std::vector<TextMatch> TextQuery::findIn(const ReaderText& text) const {
    std::vector<TextMatch> matches;
    if (isEmpty() || text.text.isEmpty())
        return matches;
    const FoldedText folded(text.text, m_options.matchCase, text.unsearched);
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

QString MatchContext(const QString& text, TextMatch match, int width, int& foundAt) {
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
