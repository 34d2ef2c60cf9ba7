/*
 * Turns the reader's text settings into the compact JSON object the layout script reads and into a
 * binary cache key, and converts margins, justification and line spacing to and from the text kept
 * in the settings file. Any name or number that matches nothing reads as the default.
 */
#include "viewer/TextSettings.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

QString TextSettings::toScript() const {
    QJsonObject o;
    o.insert(QStringLiteral("font"), font);
    o.insert(QStringLiteral("lineSpacing"), lineSpacing);
    // Margins are left out of the script object.
    o.insert(QStringLiteral("justify"), justificationName(justification));
    o.insert(QStringLiteral("hyphens"), hyphenation);
    o.insert(QStringLiteral("lang"), language);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QByteArray TextSettings::key() const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Line spacing goes in as rounded hundredths, so 1.5 becomes 150 and tiny floating-point
    // differences give the same key.
    out << font << qint32(std::lround(lineSpacing * 100)) << qint32(margins)
        << qint32(justification) << hyphenation;
    // The language changes nothing unless words are hyphenated; the book's key holds it anyway.
    if (hyphenation)
        out << language;
    return data;
}

QString TextSettings::marginsName(PageMargins margins) {
    switch (margins) {
    case PageMargins::Narrow:
        return QStringLiteral("narrow");
    case PageMargins::Wide:
        return QStringLiteral("wide");
    case PageMargins::Normal:
        break;
    }
    // Normal, and any value outside the enum, both come out as "normal".
    return QStringLiteral("normal");
}

PageMargins TextSettings::marginsFromName(const QString& name) {
    // Normal is never tried, so "normal", "" and unknown names all fall through to it.
    for (PageMargins m : {PageMargins::Narrow, PageMargins::Wide})
        if (marginsName(m) == name)
            return m;
    return PageMargins::Normal;
}

QString TextSettings::justificationName(Justification justification) {
    switch (justification) {
    case Justification::On:
        return QStringLiteral("on");
    case Justification::Off:
        return QStringLiteral("off");
    case Justification::Book:
        break;
    }
    return QStringLiteral("book");
}

Justification TextSettings::justificationFromName(const QString& name) {
    for (Justification j : {Justification::On, Justification::Off})
        if (justificationName(j) == name)
            return j;
    return Justification::Book;
}

double TextSettings::lineSpacingFromText(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that is not a number leaves ok false, so it yields 0. "1.50" matches 1.5 within 0.001
    // and returns the listed value exactly.
    for (double spacing : lineSpacings())
        if (ok && std::abs(value - spacing) < 0.001)
            return spacing;
    return 0;
}
