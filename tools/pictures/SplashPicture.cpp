/*
 * Paints the 768×512 splash picture as layers in a fixed order on an opaque RGB32 image: a
 * gradient ground with a light from the upper right, blurred blobs and discs, a darker band under
 * the panel, faint motifs, a vignette, then the paper panel with its shadow, and finally grain
 * outside the panel. Layers that need softening are painted on transparent premultiplied images,
 * blurred, then drawn over the picture. Fixed Scatter seeds and the hand-written blur keep the
 * output identical between runs. kPanel and kButtonArea decide where the band, shadow, grain and
 * discs go.
 */
#include "Motifs.h"
#include "Pictures.h"
#include "Soften.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <array>

namespace velistra::pictures {

namespace {

constexpr QSize kSize(768, 512);
// The preface stands here; the label's text in the stretched window falls
// well inside it.
constexpr QRect kPanel(QPoint(50, 30), QPoint(717, 441));
// Where the enter button lands once the picture is stretched to the window:
// kept free of motifs so that its white caption reads.
constexpr QRect kButtonArea(QPoint(320, 444), QPoint(470, 482));

QImage transparentLayer()
{
    // Same premultiplied format that blurred() works in.
    QImage layer(kSize, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

void paintGround(QPainter &p)
{
    QLinearGradient ground(0, 0, kSize.width(), kSize.height());
    ground.setColorAt(0.0, QColor(58, 75, 94));
    ground.setColorAt(0.55, QColor(37, 50, 65));
    ground.setColorAt(1.0, QColor(22, 30, 40));
    p.fillRect(QRect(QPoint(0, 0), kSize), ground);

    // Light falling in from the upper right, as through a window.
    QRadialGradient light(QPointF(610, 40), 430);
    light.setColorAt(0.0, QColor(150, 178, 205, 95));
    light.setColorAt(1.0, QColor(150, 178, 205, 0));
    p.fillRect(QRect(QPoint(0, 0), kSize), light);
}

// Out-of-focus shapes: large soft blobs and small bright discs.
QImage blurredShapes()
{
    static constexpr std::array<QRgb, 5> tones = {
        qRgb(92, 122, 152), qRgb(70, 112, 122), qRgb(122, 136, 162), qRgb(56, 76, 102), qRgb(150, 160, 178),
    };
    // Fixed seed; the disc loop keeps drawing from this generator, so changing the blob loop also
    // moves every disc.
    Scatter scatter(20030601u);
    QImage blobs = transparentLayer();
    {
        QPainter p(&blobs);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 16; ++i) {
            // Centres may lie 40 pixels past each edge so blobs run off the picture.
            const QPointF centre(scatter.between(-40, 808), scatter.between(-40, 552));
            const double rx = scatter.between(40, 170);
            // With rx 100, ry falls between 60 and 120.
            const double ry = rx * scatter.between(0.6, 1.2);
            // Tones cycle by index: shape 7 takes tones[2].
            QColor tone(tones[size_t(i) % tones.size()]);
            tone.setAlpha(int(scatter.between(50, 115)));
            p.setBrush(tone);
            p.drawEllipse(centre, rx, ry);
        }
    }
    blobs = blurred(blobs, 26);

    QImage discs = transparentLayer();
    {
        QPainter p(&discs);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 40; ++i) {
            const QPointF centre(scatter.between(0, 768), scatter.between(0, 512));
            const double r = scatter.between(5, 22);
            // A skipped disc has already used two numbers for its centre and one for r, but not
            // the alpha one, so skips shift every later disc.
            if (QRectF(centre - QPointF(r, r), centre + QPointF(r, r)).intersects(kButtonArea))
                continue;
            p.setBrush(QColor(205, 220, 238, int(scatter.between(18, 55))));
            p.drawEllipse(centre, r, r);
        }
    }
    discs = blurred(discs, 3);

    // Discs are composited over the blurred blobs, and the result keeps the blobs' transparency.
    QPainter p(&blobs);
    p.drawImage(0, 0, discs);
    return blobs;
}

// Darker ground under the panel, where the enter button sits.
void paintBand(QPainter &p)
{
    // Starts at row 442, just under the panel, and runs 70 rows to the bottom edge.
    const QRect band(0, kPanel.bottom() + 1, kSize.width(), kSize.height() - kPanel.bottom() - 1);
    QLinearGradient shade(0, band.top(), 0, band.bottom());
    shade.setColorAt(0.0, QColor(8, 12, 18, 60));
    shade.setColorAt(0.2, QColor(8, 12, 18, 150));
    shade.setColorAt(1.0, QColor(8, 12, 18, 175));
    p.fillRect(band, shade);
}

// Faint molecules and capsules around the panel, slightly out of focus.
QImage motifs()
{
    QImage layer = transparentLayer();
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor bonds(196, 214, 234, 120);
        const QColor atoms(214, 228, 244, 150);
        drawMolecule(p, QPointF(120, 482), 17, 12, bonds, atoms);
        drawMolecule(p, QPointF(640, 486), 15, -20, bonds, atoms);
        drawMolecule(p, QPointF(742, 150), 13, 35, bonds, atoms);
        drawMolecule(p, QPointF(22, 330), 12, 80, bonds, atoms);
        drawMolecule(p, QPointF(420, 10), 11, -8, bonds, atoms);

        drawCapsule(p, QPointF(238, 474), 62, 22, -18, QColor(196, 92, 84, 120), QColor(226, 230, 236, 120));
        drawCapsule(p, QPointF(540, 470), 54, 19, 14, QColor(86, 132, 196, 120), QColor(226, 230, 236, 120));
        drawCapsule(p, QPointF(744, 380), 48, 17, 72, QColor(214, 168, 72, 110), QColor(226, 230, 236, 110));
        drawCapsule(p, QPointF(160, 14), 46, 16, 4, QColor(86, 132, 196, 110), QColor(226, 230, 236, 110));
        drawCapsule(p, QPointF(24, 90), 40, 15, 100, QColor(196, 92, 84, 110), QColor(226, 230, 236, 110));
    }
    // Radius 1 averages only 3 pixels per pass, just softening edges.
    return blurred(layer, 1);
}

void paintVignette(QPainter &p)
{
    QRadialGradient vignette(QPointF(384, 256), 520);
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 120));
    p.fillRect(QRect(QPoint(0, 0), kSize), vignette);
}

void paintPanel(QPainter &p)
{
    QImage shadow = transparentLayer();
    {
        QPainter s(&shadow);
        // The shadow reaches 2 pixels left, 1 up, 4 right and 6 down of the panel; drawn at offset
        // (2,4) and blurred, it shows mostly below and to the right.
        s.fillRect(kPanel.adjusted(-2, -1, 4, 6), QColor(0, 0, 0, 150));
    }
    p.drawImage(QPoint(2, 4), blurred(shadow, 7));

    QLinearGradient paper(0, kPanel.top(), 0, kPanel.bottom());
    paper.setColorAt(0.0, QColor(247, 245, 239));
    paper.setColorAt(1.0, QColor(236, 233, 225));
    p.fillRect(kPanel, paper);

    // A watermark far too pale to disturb the text.
    p.save();
    // Clipping holds the watermark to the paper; restore drops the clip and the antialiasing hint
    // before the borders are drawn.
    p.setClipRect(kPanel);
    p.setRenderHint(QPainter::Antialiasing);
    drawMolecule(p, QPointF(560, 300), 70, 18, QColor(96, 122, 160, 14), QColor(96, 122, 160, 16));
    drawCapsule(p, QPointF(180, 380), 150, 52, -24, QColor(96, 122, 160, 12), QColor(96, 122, 160, 8));
    p.restore();

    p.setPen(QColor(176, 172, 162));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen draws one pixel past a QRect's right and bottom, so shrinking by one keeps the
    // outline on the panel's last row and column; the white line sits one pixel inside.
    p.drawRect(kPanel.adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255, 190));
    p.drawRect(kPanel.adjusted(1, 1, -2, -2));
}

// A little grain outside the panel makes the backdrop look photographed.
void addGrain(QImage &image)
{
    // A seed of its own, so the grain does not depend on the shapes.
    Scatter scatter(768512u);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Drawn before the panel test so a pixel's delta depends only on its position; int()
            // truncates toward zero, giving −4 to 4 with 0 about twice as likely as each other
            // value.
            const int delta = int(scatter.between(-4, 4.999));
            if (kPanel.contains(x, y))
                continue;
            const QRgb c = row[x];
            // qRgb writes full alpha, matching the opaque RGB32 picture.
            row[x] = qRgb(qBound(0, qRed(c) + delta, 255), qBound(0, qGreen(c) + delta, 255),
                          qBound(0, qBlue(c) + delta, 255));
        }
    }
}

} // namespace

QImage splashPicture()
{
    // The ground gradient covers every pixel, so nothing is left uninitialised.
    QImage picture(kSize, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        paintGround(p);
        p.drawImage(0, 0, blurredShapes());
        paintBand(p);
        p.drawImage(0, 0, motifs());
        paintVignette(p);
        paintPanel(p);
    }
    // Runs after the painter's scope closes, because it writes scan lines directly.
    addGrain(picture);
    return picture;
}

} // namespace velistra::pictures
