#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QtGlobal>

/// A picture of `size` in `format` ("PNG", "JPEG", ...), drawn here: white with a dark blue
/// top-left quarter.
inline QByteArray pictureBytes(QSize size, const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(QRect(QPoint(0, 0), size / 2), Qt::darkBlue);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, format))
        qFatal("cannot write a %s picture", format);
    return bytes;
}
