/*
 * Builds indented JSON text from OrderedJson values. object() and array() start a container, and
 * add() and append() fill it in call order. toJson() then walks the tree recursively through
 * write(), which escapes strings, prints whole numbers without a fraction and indents two spaces a
 * level. Calling add() on a value that is not an object, or append() on one that is not an array,
 * throws std::bad_variant_access from std::get.
 */
#include "util/OrderedJson.h"

#include <cmath>

namespace {

void writeString(QByteArray& out, const QString& s) {
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    // Runs of characters that need no escape are copied whole.
    qsizetype run = 0;
    // Each byte of a multi-byte UTF-8 character is 0x80 or above and passes through unchanged;
    // only bytes below 0x20, the quote and the backslash break a run.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Flushes the pending unescaped bytes before writing the escape; run then points past the
        // escaped byte.
        out.append(utf8.constData() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += QByteArray("\\u") + QByteArray::number(c, 16).rightJustified(4, '0');
        }
    }
    out.append(utf8.constData() + run, utf8.size() - run);
    out += '"';
}

void writeNumber(QByteArray& out, double n) {
    // Whole values below 1e15 print as integers, so 3.0 gives 3. Other finite values use 17
    // significant digits, so the double reads back unchanged. NaN and infinities, which JSON
    // cannot express, become null.
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15)
        out += QByteArray::number(qint64(n));
    else if (std::isfinite(n))
        out += QByteArray::number(n, 'g', 17);
    else
        out += "null";
}

// Deeper levels are indented as this one: a deeply nested value would otherwise take space
// that grows with the square of its depth.
constexpr int MaxIndentLevel = 20;

QByteArray indent(int level) {
    return QByteArray(qMin(level, MaxIndentLevel) * 2, ' ');
}

} // namespace

OrderedJson OrderedJson::object() {
    OrderedJson v;
    v.m_value = Object{};
    return v;
}

OrderedJson OrderedJson::array() {
    OrderedJson v;
    v.m_value = Array{};
    return v;
}

OrderedJson& OrderedJson::add(const QString& key, OrderedJson value) {
    std::get<Object>(m_value).members.emplace_back(key, std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value) {
    std::get<Array>(m_value).items.push_back(std::move(value));
    return *this;
}

QByteArray OrderedJson::toJson() const {
    QByteArray out;
    write(out, 0);
    out += '\n';
    return out;
}

void OrderedJson::write(QByteArray& out, int level) const {
    if (std::holds_alternative<std::monostate>(m_value)) {
        out += "null";
    } else if (const bool* b = std::get_if<bool>(&m_value)) {
        out += *b ? "true" : "false";
    } else if (const double* n = std::get_if<double>(&m_value)) {
        writeNumber(out, *n);
    } else if (const QString* s = std::get_if<QString>(&m_value)) {
        writeString(out, *s);
    } else if (const Object* o = std::get_if<Object>(&m_value)) {
        if (o->members.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (size_t i = 0; i < o->members.size(); ++i) {
            out += indent(level + 1);
            writeString(out, o->members[i].first);
            out += ": ";
            o->members[i].second.write(out, level + 1);
            // No comma follows the last member, since JSON allows none there.
            out += i + 1 < o->members.size() ? ",\n" : "\n";
        }
        out += indent(level) + '}';
    } else if (const Array* a = std::get_if<Array>(&m_value)) {
        if (a->items.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < a->items.size(); ++i) {
            out += indent(level + 1);
            a->items[i].write(out, level + 1);
            out += i + 1 < a->items.size() ? ",\n" : "\n";
        }
        out += indent(level) + ']';
    }
}
