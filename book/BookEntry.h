#pragma once

#include <QString>

/// One entry of the book: a guide cover reference, a manifest item or a place in a document
/// that the table of contents leads to. `href` is lower-cased and relative to the package
/// document's folder; `filename` is the document's path inside the archive.
struct BookEntry {
    enum class Kind {
        GuideCover,   ///< a `<reference type="cover">` of the guide
        ManifestItem, ///< an `<item>` of the manifest
        Anchor,       ///< a place in a document, made for a table-of-contents link
    };

    Kind kind = Kind::ManifestItem;
    QString caption;
    QString filename;
    QString href;
    /// The fragment an anchor entry leads to; empty for the others.
    QString anchor;
    QString order;
    QString id;
    /// The manifest item's `media-type`, `fallback` and `properties`; empty for the others.
    QString mediaType;
    QString fallback;
    QString properties;
};
