// The pictures, glyphs and icon are compiled into the program; the controls
// that show them expect particular file layouts, which these tests read
// from the bytes.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QRect>
#include <QSize>
#include <QTest>
#include <QtEndian>

namespace {

// An unopenable path yields an empty array; jpegHeaderSegments then returns no segments and
// bitmapHeaders fails its size check.
QByteArray resourceBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// No bounds check is made: the caller keeps the two or four bytes read by le16, le32 or be16
// within data.
quint16 le16(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 le32(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 be16(const QByteArray &data, int at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

struct JpegSegment
{
    // The byte that follows 0xFF at the start of each segment.
    uchar marker = 0;
    QByteArray payload; // without the marker and the length field
};

// Header segments up to the start of the scan; the entropy-coded data after
// it is not walked, so no marker byte is found there by chance.
QList<JpegSegment> jpegHeaderSegments(const QByteArray &data)
{
    QList<JpegSegment> segments;
    // Anything shorter than four bytes or not starting with the 0xFF 0xD8 start-of-image marker
    // gives an empty list.
    if (data.size() < 4 || uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8)
        return segments;
    int at = 2;
    while (at + 4 <= data.size() && uchar(data[at]) == 0xFF) {
        const uchar marker = uchar(data[at + 1]);
        // The big-endian length counts its own two bytes but not the marker, so a length of 16
        // gives a 14-byte payload from at + 4 and the next segment at at + 18.
        const int length = be16(data, at + 2);
        // A length below 2 or one running past the end stops the walk, keeping the segments read
        // so far.
        if (length < 2 || at + 2 + length > data.size())
            break;
        segments.append({marker, data.mid(at + 4, length - 2)});
        // The start-of-scan segment itself is kept, so a complete header ends with marker 0xDA,
        // which splashIsBaselineJfif checks.
        if (marker == 0xDA) // start of scan
            break;
        at += 2 + length;
    }
    return segments;
}

double meanLuminance(const QImage &image, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    // QRect's right and bottom are inclusive, so width times height matches the pixels summed:
    // QRect(QPoint(51, 32), QPoint(56, 439)) covers 6 by 408 pixels.
    return sum / (double(area.width()) * area.height());
}

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsWithItsSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("splash") << ":/pictures/splash.jpg" << QSize(768, 512);
        QTest::newRow("about picture") << ":/pictures/about.bmp" << QSize(93, 196);
        QTest::newRow("exit glyph") << ":/glyphs/exit.bmp" << QSize(36, 18);
        QTest::newRow("help glyph") << ":/glyphs/help.bmp" << QSize(32, 16);
        QTest::newRow("about glyph") << ":/glyphs/about.bmp" << QSize(32, 16);
        QTest::newRow("icon") << ":/icon/velistra.png" << QSize(256, 256);
    }

    void loadsWithItsSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // A QImageReader is used rather than the QImage constructor so that a failure can report
        // errorString.
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
        QCOMPARE(image.size(), size);
    }

    void splashIsBaselineJfif()
    {
        const QList<JpegSegment> segments = jpegHeaderSegments(resourceBytes(":/pictures/splash.jpg"));
        QVERIFY2(!segments.isEmpty(), "no JPEG header");
        // The first segment must be APP0, with a payload beginning with the five bytes "JFIF" and
        // a zero.
        QCOMPARE(segments.first().marker, uchar(0xE0));
        QVERIFY(segments.first().payload.startsWith(QByteArray("JFIF\0", 5)));
        QCOMPARE(segments.last().marker, uchar(0xDA));

        int baselineFrames = 0;
        for (const JpegSegment &segment : segments) {
            // Frame markers run from 0xC0 to 0xCF, except 0xC4 (Huffman tables), 0xC8 (reserved)
            // and 0xCC (arithmetic conditioning), which are not frames.
            const bool frame = segment.marker >= 0xC0 && segment.marker <= 0xCF && segment.marker != 0xC4
                               && segment.marker != 0xC8 && segment.marker != 0xCC;
            if (!frame)
                continue;
            // Only a sequential Huffman frame: no progressive (C2), lossless or arithmetic kinds.
            QCOMPARE(segment.marker, uchar(0xC0));
            ++baselineFrames;
            const QByteArray &sof = segment.payload;
            // A start-of-frame payload holds the precision byte, then the height and width as
            // big-endian 16-bit values, then the component count at offset 5.
            QCOMPARE(uchar(sof[0]), uchar(8)); // sample precision
            QCOMPARE(int(be16(sof, 1)), 512);  // height
            QCOMPARE(int(be16(sof, 3)), 768);  // width
            QCOMPARE(uchar(sof[5]), uchar(3)); // Y, Cb, Cr
        }
        QCOMPARE(baselineFrames, 1);
    }

    void bitmapHeaders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<int>("paletteEntries");
        QTest::newRow("about picture") << ":/pictures/about.bmp" << 24 << 0;
        QTest::newRow("exit glyph") << ":/glyphs/exit.bmp" << 4 << 16;
        QTest::newRow("help glyph") << ":/glyphs/help.bmp" << 4 << 16;
        QTest::newRow("about glyph") << ":/glyphs/about.bmp" << 4 << 16;
    }

    void bitmapHeaders()
    {
        QFETCH(QString, path);
        QFETCH(int, bitsPerPixel);
        QFETCH(int, paletteEntries);
        const QByteArray data = resourceBytes(path);
        // 54 bytes is the 14-byte file header plus the 40-byte info header, so every fixed offset
        // read below lies within data.
        QVERIFY2(data.size() > 54, qPrintable(path));
        QVERIFY(data.startsWith("BM"));
        QCOMPARE(qsizetype(le32(data, 2)), data.size());
        QCOMPARE(le32(data, 14), 40u); // plain info header
        const int width = int(le32(data, 18));
        // The height is read as signed, because a negative height marks rows stored top-down.
        const int height = int(qint32(le32(data, 22)));
        QVERIFY2(height > 0, "rows stored bottom-up");
        QCOMPARE(le16(data, 26), quint16(1));
        QCOMPARE(int(le16(data, 28)), bitsPerPixel);
        QCOMPARE(le32(data, 30), 0u); // BI_RGB: uncompressed
        const int paletteBytes = 4 * paletteEntries;
        // The pixel offset must equal headers plus palette exactly, so nothing lies between the
        // palette and the rows.
        QCOMPARE(int(le32(data, 10)), 14 + 40 + paletteBytes);
        // Rows are padded to four bytes: a 36-pixel 4-bit row is (144 + 31) / 32 * 4 = 20 bytes,
        // so the 18-row exit glyph totals 14 + 40 + 64 + 360 = 478 bytes.
        const int rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        QCOMPARE(data.size(), qsizetype(14 + 40 + paletteBytes + rowBytes * height));
    }

    void glyphsHaveAnOliveGroundAndTwoCells_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("exit") << ":/glyphs/exit.bmp";
        QTest::newRow("help") << ":/glyphs/help.bmp";
        QTest::newRow("about") << ":/glyphs/about.bmp";
    }

    void glyphsHaveAnOliveGroundAndTwoCells()
    {
        QFETCH(QString, path);
        // Converting to RGB32 lets palette pixels be compared directly with qRgb values.
        const QImage strip = QImage(path).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!strip.isNull());
        const QRgb ground = qRgb(128, 128, 0);
        // The button takes the bottom-left pixel as the transparent colour.
        QCOMPARE(strip.pixel(0, strip.height() - 1), ground);

        // Each cell is square, as wide as the strip is high, and the enabled cell lies left of the
        // disabled one.
        const int cell = strip.height();
        QCOMPARE(strip.width(), 2 * cell);
        int enabledInk = 0;
        int disabledInk = 0;
        int differing = 0;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                // Each comparison adds 1 or 0, counting ink in the enabled cell, ink in the
                // disabled cell, and positions where the two cells differ.
                enabledInk += strip.pixel(x, y) != ground;
                disabledInk += strip.pixel(cell + x, y) != ground;
                differing += strip.pixel(x, y) != strip.pixel(cell + x, y);
            }
        // Thresholds are in pixels: more than 18 for the 18-pixel exit glyph, more than 16 for the
        // others.
        QVERIFY2(enabledInk > cell && disabledInk > cell, "both cells carry a picture");
        QVERIFY2(differing > cell, "the disabled cell looks different");
        // A greyed cell holds no colour but the ground.
        for (int y = 0; y < cell; ++y)
            for (int x = cell; x < 2 * cell; ++x) {
                // Only the right-hand cell is checked: each of its pixels must be the ground
                // colour or have equal red, green and blue.
                const QRgb c = strip.pixel(x, y);
                QVERIFY2(c == ground || (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)),
                         qPrintable(QStringLiteral("coloured pixel at %1,%2").arg(x).arg(y)));
            }
    }

    void splashPanelAndBand_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<bool>("light");
        // The panel spans (50, 30) to (717, 441); black text stands on it.
        QTest::newRow("panel") << QRect(QPoint(60, 40), QPoint(707, 431)) << true;
        // The edge strips lie just inside the panel's bounds, so a panel drawn narrower than
        // stored turns them dark.
        QTest::newRow("panel's left edge") << QRect(QPoint(51, 32), QPoint(56, 439)) << true;
        QTest::newRow("panel's right edge") << QRect(QPoint(711, 32), QPoint(716, 439)) << true;
        QTest::newRow("above the panel") << QRect(QPoint(60, 4), QPoint(707, 24)) << false;
        QTest::newRow("left of the panel") << QRect(QPoint(4, 40), QPoint(42, 431)) << false;
        QTest::newRow("right of the panel") << QRect(QPoint(726, 40), QPoint(764, 431)) << false;
        // The enter button's white caption lands here once stretched to the window.
        QTest::newRow("band under the panel") << QRect(QPoint(60, 448), QPoint(707, 508)) << false;
        QTest::newRow("under the enter button") << QRect(QPoint(349, 450), QPoint(435, 473)) << false;
    }

    void splashPanelAndBand()
    {
        QFETCH(QRect, area);
        QFETCH(bool, light);
        const QImage splash(":/pictures/splash.jpg");
        QVERIFY(!splash.isNull());
        // Light areas must average above 200 and dark ones below 100 on qGray's 0 to 255 scale;
        // values in between fail either way.
        const double luminance = meanLuminance(splash, area);
        if (light)
            QVERIFY2(luminance > 200, qPrintable(QString::number(luminance)));
        else
            QVERIFY2(luminance < 100, qPrintable(QString::number(luminance)));
    }

    void iconFileHoldsTheUsualSizes()
    {
        // Qt can lack an icon reader, and then the case is skipped rather than failed.
        if (!QImageReader::supportedImageFormats().contains("ico"))
            QSKIP("no icon reader in this Qt");
        QImageReader reader(":/icon/velistra.ico");
        QList<QSize> sizes;
        // The do-while reads the first image before asking for another, and jumpToNextImage
        // returns false after the last.
        do {
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            sizes.append(image.size());
        } while (reader.jumpToNextImage());
        // Each of the four sizes must be present; any further sizes in the file are allowed.
        for (int side : {16, 32, 48, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }
};

QTEST_GUILESS_MAIN(PicturesTest)
#include "tst_pictures.moc"
