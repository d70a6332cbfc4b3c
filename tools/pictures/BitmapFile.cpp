/*
 * Builds BMP file bytes from QImages. header writes the 14-byte file header and the 40-byte info
 * header that both depths share. trueColour and sixteenColour then append a palette where there is
 * one, followed by the pixel rows from the bottom up. Each row is padded with zeros to a multiple
 * of four bytes.
 */
#include "BitmapFile.h"
#include "LittleEndian.h"

#include <QtEndian>
#include <stdexcept>

namespace velistra::pictures {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr quint32 kPixelsPerMetre = 3780; // 96 dots per inch

// Rounds a row's bits up to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) / 32 =
// 4 words, so 16 bytes. At 4 bits it is 20 bits, one word, so 4 bytes.
int paddedRowBytes(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

} // namespace

QByteArray BitmapFile::header(const QImage &image, int bitsPerPixel, int paletteSize, int rowBytes)
{
    // Pixels start after both headers and the palette: 14 + 40 + 4 * 16 = 118 bytes for the
    // 16-colour form, and 54 for true colour.
    const quint32 pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * paletteSize;
    // rowBytes already includes the padding, so for a 5 x 3 true-colour image pixelBytes is 48 and
    // the file size is 102.
    const quint32 pixelBytes = quint32(rowBytes) * quint32(image.height());
    QByteArray out;
    out.append("BM", 2);
    put32(out, pixelOffset + pixelBytes);
    put32(out, 0); // reserved
    put32(out, pixelOffset);
    put32(out, kInfoHeaderSize);
    put32(out, quint32(image.width()));
    put32(out, quint32(image.height())); // positive: rows stored bottom-up
    put16(out, 1);                       // planes
    put16(out, quint16(bitsPerPixel));
    put32(out, 0); // BI_RGB
    put32(out, pixelBytes);
    put32(out, kPixelsPerMetre);
    put32(out, kPixelsPerMetre);
    put32(out, quint32(paletteSize));
    put32(out, 0); // every palette entry is important
    return out;
}

QByteArray BitmapFile::trueColour(const QImage &source)
{
    // Converting to RGB32 gives every source the same four-byte pixel that is read through QRgb
    // below. Alpha is not written.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = paddedRowBytes(image.width(), 24);
    QByteArray out = header(image, 24, 0, rowBytes);
    // Rows go from the last scan line up, matching the positive height in the header. The
    // zero-filled row supplies the padding bytes.
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            row[3 * x] = char(qBlue(pixels[x]));
            row[3 * x + 1] = char(qGreen(pixels[x]));
            row[3 * x + 2] = char(qRed(pixels[x]));
        }
        out.append(row);
    }
    return out;
}

QByteArray BitmapFile::sixteenColour(const QImage &image)
{
    // A 4-bit pixel can only name palette entries 0 to 15, so other formats and larger colour
    // tables are refused.
    if (image.format() != QImage::Format_Indexed8 || image.colorCount() > 16)
        throw std::invalid_argument("a 16-colour bitmap needs an indexed image with at most 16 colours");
    const int rowBytes = paddedRowBytes(image.width(), 4);
    QByteArray out = header(image, 4, 16, rowBytes);
    for (int i = 0; i < 16; ++i) {
        // Slots the colour table leaves unused are written as black, so the palette always has the
        // 16 entries the header declares.
        const QRgb colour = i < image.colorCount() ? image.color(i) : qRgb(0, 0, 0);
        const char entry[4] = {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)), 0};
        out.append(entry, 4);
    }
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        const uchar *indices = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // The left pixel of each pair sits in the high nibble.
            const int shift = x % 2 == 0 ? 4 : 0;
            // Each index is masked to four bits and ORed into its byte: for x = 3, index 9 goes
            // into the low nibble of byte 1.
            row[x / 2] = char(uchar(row[x / 2]) | uchar((indices[x] & 0x0F) << shift));
        }
        out.append(row);
    }
    return out;
}

} // namespace velistra::pictures
