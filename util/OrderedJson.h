#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <variant>
#include <vector>

/// A JSON value whose object members keep the order in which they were added, so that
/// command-line output has a fixed, readable layout.
class OrderedJson {
public:
    OrderedJson() = default; ///< null
    OrderedJson(bool b) : m_value(b) {}
    OrderedJson(int n) : m_value(double(n)) {}
    OrderedJson(qint64 n) : m_value(double(n)) {}
    OrderedJson(double n) : m_value(n) {}
    OrderedJson(const QString& s) : m_value(s) {}
    OrderedJson(const char* s) : m_value(QString::fromUtf8(s)) {}

    static OrderedJson object();
    static OrderedJson array();

    /// Adds a member to an object.
    OrderedJson& add(const QString& key, OrderedJson value);
    /// Appends an element to an array.
    OrderedJson& append(OrderedJson value);

    /// UTF-8 text, members one a line, indented by two spaces a level up to 20 levels; deeper
    /// levels are indented as the 20th.
    QByteArray toJson() const;

private:
    struct Object {
        std::vector<std::pair<QString, OrderedJson>> members;
    };
    struct Array {
        std::vector<OrderedJson> items;
    };
    void write(QByteArray& out, int level) const;

    std::variant<std::monostate, bool, double, QString, Object, Array> m_value;
};
