/*
 * Maps the reader's mode choices to menu captions, settings names and display themes, and back;
 * unknown names fall back to FollowDesktop or Book.
 */
#include "viewer/ReadMode.h"

namespace ReadModes {

QList<ReadMode> all() {
    return {ReadMode::FollowDesktop, ReadMode::Book, ReadMode::Light, ReadMode::Sepia,
            ReadMode::Dark};
}

QString caption(ReadMode mode) {
    switch (mode) {
    case ReadMode::FollowDesktop:
        return QStringLiteral("Follow the desktop");
    case ReadMode::Book:
        return QStringLiteral("Book");
    case ReadMode::Light:
        return QStringLiteral("Light");
    case ReadMode::Sepia:
        return QStringLiteral("Sepia");
    case ReadMode::Dark:
        return QStringLiteral("Dark");
    }
    // Reached only for a value outside the enumerators; gives an empty caption.
    return {};
}

QString name(ReadMode mode) {
    if (mode == ReadMode::FollowDesktop)
        return QStringLiteral("desktop");
    // The settings name is the lowercased caption, e.g. Sepia gives "sepia"; FollowDesktop alone
    // needs its own name, as its caption is a phrase.
    return caption(mode).toLower();
}

ReadMode fromName(const QString& name) {
    // Matching is exact and case-sensitive: "Dark" is not found and reads as FollowDesktop.
    for (ReadMode mode : all())
        if (ReadModes::name(mode) == name)
            return mode;
    return ReadMode::FollowDesktop;
}

ReadTheme theme(ReadMode mode, bool desktopIsDark) {
    switch (mode) {
    case ReadMode::FollowDesktop:
        // A light desktop gives Book, not Light.
        return desktopIsDark ? ReadTheme::Dark : ReadTheme::Book;
    case ReadMode::Book:
        return ReadTheme::Book;
    case ReadMode::Light:
        return ReadTheme::Light;
    case ReadMode::Sepia:
        return ReadTheme::Sepia;
    case ReadMode::Dark:
        return ReadTheme::Dark;
    }
    return ReadTheme::Book;
}

QString themeName(ReadTheme theme) {
    switch (theme) {
    case ReadTheme::Book:
        return QStringLiteral("book");
    case ReadTheme::Light:
        return QStringLiteral("light");
    case ReadTheme::Sepia:
        return QStringLiteral("sepia");
    case ReadTheme::Dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("book");
}

ReadTheme themeFromName(const QString& name, bool* ok) {
    // Each theme's name is compared in turn; because Book is also the fallback, only `ok` tells a
    // match from an unknown name.
    for (ReadTheme t : {ReadTheme::Book, ReadTheme::Light, ReadTheme::Sepia, ReadTheme::Dark}) {
        if (themeName(t) == name) {
            if (ok)
                *ok = true;
            return t;
        }
    }
    if (ok)
        *ok = false;
    return ReadTheme::Book;
}

} // namespace ReadModes
