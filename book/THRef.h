#pragma once

#include <QString>

/// One entry of the book: a guide cover reference, a manifest item or a navigation anchor.
/// `href` is lower-cased and relative to the package document's folder; `filename` is the
/// document's path inside the archive.
class THRef {
public:
    QString caption;
    QString filename;
    QString href;
    QString anchor;
    QString order;
    QString id;
};
