// make-pictures <resources folder>
// Draws the program's pictures, glyphs and icon and writes them where the
// resource library picks them up. The drawing is deterministic, so a re-run
// gives the same files.

#include "BitmapFile.h"
#include "IconFile.h"
#include "Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTextStream>
#include <exception>

using namespace velistra::pictures;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

// Baseline (sequential) JFIF through libjpeg: no progressive scans, no
// optimised tables, so any JPEG reader takes it.
void writeJpeg(const QString &path, QImage image)
{
    image.setDotsPerMeterX(3780); // 96 dots per inch, the window's design resolution
    image.setDotsPerMeterY(3780);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(image))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()).toStdString());
}

void writePng(const QString &path, const QImage &image)
{
    QImageWriter writer(path, "png");
    if (!writer.write(image))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()).toStdString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: make-pictures <resources folder>\n";
        return 2;
    }
    const QDir resources(args.at(1));
    try {
        for (const char *folder : {"pictures", "glyphs", "icon"})
            if (!resources.mkpath(QString::fromLatin1(folder)))
                throw std::runtime_error("cannot create the folder " + std::string(folder));

        writeJpeg(resources.filePath("pictures/splash.jpg"), splashPicture());
        writeFile(resources.filePath("pictures/about.bmp"), BitmapFile::trueColour(aboutPicture()));
        writeFile(resources.filePath("glyphs/exit.bmp"), BitmapFile::sixteenColour(exitGlyph()));
        writeFile(resources.filePath("glyphs/help.bmp"), BitmapFile::sixteenColour(helpGlyph()));
        writeFile(resources.filePath("glyphs/about.bmp"), BitmapFile::sixteenColour(aboutGlyph()));

        writePng(resources.filePath("icon/velistra.png"), programIcon(256));
        QList<QImage> sizes;
        for (int size : {16, 32, 48, 256})
            sizes.append(programIcon(size));
        writeFile(resources.filePath("icon/velistra.ico"), IconFile::fromImages(sizes));
    } catch (const std::exception &e) {
        err << "make-pictures: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
