#pragma once

#include <QByteArray>
#include <QImage>

namespace velistra::pictures {

// Windows bitmap files with a plain 40-byte info header and no compression
// (BI_RGB), rows bottom-up and padded to four bytes. Qt's own writer picks
// the depth itself, so the layouts that the program expects are written here.
class BitmapFile
{
public:
    // 24 bits per pixel, blue-green-red.
    static QByteArray trueColour(const QImage &image);

    // 4 bits per pixel with a 16-entry palette; `image` must be
    // Format_Indexed8 with at most 16 colours.
    static QByteArray sixteenColour(const QImage &image);

private:
    static QByteArray header(const QImage &image, int bitsPerPixel, int paletteSize, int rowBytes);
};

} // namespace velistra::pictures
