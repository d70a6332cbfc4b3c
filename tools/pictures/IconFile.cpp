/*
 * Writes an ICO file in which each image is stored as PNG data. The layout is a 6-byte directory
 * header, one 16-byte entry per image, then the PNG blobs in the same order. Each entry's offset
 * points at its blob, counted from the start of the file.
 */
#include "IconFile.h"
#include "LittleEndian.h"

#include <QBuffer>
#include <QtEndian>
#include <stdexcept>

namespace velistra::pictures {

namespace {

QByteArray png(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded into an in-memory buffer. A failed save throws instead of leaving an
    // empty entry.
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode an icon image as PNG");
    return data;
}

} // namespace

QByteArray IconFile::fromImages(const QList<QImage> &images)
{
    constexpr int kDirectorySize = 6;
    constexpr int kEntrySize = 16;
    QList<QByteArray> encoded;
    for (const QImage &image : images) {
        // An entry holds each side in one byte, so only sizes up to 256 can be written.
        if (image.width() > 256 || image.height() > 256)
            throw std::invalid_argument("icon images are at most 256 pixels wide and high");
        encoded.append(png(image));
    }

    QByteArray out;
    put16(out, 0); // reserved
    put16(out, 1); // icon, not cursor
    put16(out, quint16(images.size()));
    // The first blob follows the whole directory: with three images it starts at 6 + 16 * 3 = 54.
    // Each entry then adds its blob's size to get the next offset.
    quint32 offset = kDirectorySize + kEntrySize * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        // A stored 0 means 256.
        out.append(char(images[i].width() & 0xFF));
        out.append(char(images[i].height() & 0xFF));
        out.append(char(0)); // no palette
        out.append(char(0)); // reserved
        put16(out, 1);       // colour planes
        // Every entry declares 32 bits per pixel, whatever the QImage's own format.
        put16(out, 32);      // bits per pixel
        put32(out, quint32(encoded[i].size()));
        put32(out, offset);
        offset += quint32(encoded[i].size());
    }
    for (const QByteArray &data : encoded)
        out.append(data);
    return out;
}

} // namespace velistra::pictures
