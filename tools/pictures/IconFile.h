#pragma once

#include <QByteArray>
#include <QList>
#include <QImage>

namespace velistra::pictures {

// A Windows icon file holding one PNG-compressed image per size.
class IconFile
{
public:
    static QByteArray fromImages(const QList<QImage> &images);
};

} // namespace velistra::pictures
