/*
 * Paints the program icon at any square size. The painter is scaled so every shape uses a 256-unit
 * square. Layers go in this order: the cover, two pages, the spine line, lines of text, then a
 * capsule across the lower right with a thin outline. Below 40 pixels the strokes get wider and
 * fewer text lines are drawn.
 */
#include "Motifs.h"
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velistra::pictures {

namespace {

// Drawn on a 256-unit square whatever the size.
constexpr double kUnits = 256.0;

// The window's blues.
const QColor kLight(0xD6, 0xDF, 0xF7);
const QColor kMid(0x84, 0xA3, 0xE4);
const QColor kDeep(0x3E, 0x62, 0xB4);

// page(true) mirrors the right page about x = 128: both start at the spine and reach x = 22 or x =
// 234.
QPainterPath page(bool left)
{
    const double s = left ? -1.0 : 1.0;
    QPainterPath path;
    path.moveTo(128, 70);
    path.quadTo(128 + s * 50, 46, 128 + s * 106, 58);
    path.lineTo(128 + s * 106, 196);
    path.quadTo(128 + s * 50, 184, 128, 206);
    path.closeSubpath();
    return path;
}

} // namespace

QImage programIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the scale is 0.125, so a 3-unit stroke would be 0.375 pixels; the small variant's
    // 8-unit stroke keeps it at one pixel.
    p.scale(size / kUnits, size / kUnits);
    // Small icons get bolder strokes and fewer details, so they stay legible.
    const bool small = size < 40;

    // Cover, showing under the pages.
    QPainterPath cover;
    // The cover reaches x = 10 and 246, wider than the pages' 22 and 234, so its deep blue shows
    // around their outer edges.
    cover.moveTo(128, 84);
    cover.quadTo(70, 62, 10, 74);
    cover.lineTo(10, 214);
    cover.quadTo(70, 200, 128, 222);
    cover.quadTo(186, 200, 246, 214);
    cover.lineTo(246, 74);
    cover.quadTo(186, 62, 128, 84);
    p.setPen(Qt::NoPen);
    p.setBrush(kDeep);
    p.drawPath(cover);

    for (bool left : {true, false}) {
        // The gradient runs from the spine to each page's outer edge, so both pages begin light
        // blue at the spine and turn near white outwards.
        QLinearGradient paper(128, 0, left ? 22 : 234, 0);
        paper.setColorAt(0.0, kLight);
        paper.setColorAt(0.25, QColor(250, 252, 255));
        paper.setColorAt(1.0, QColor(238, 243, 252));
        p.setBrush(paper);
        p.setPen(QPen(kMid, small ? 8 : 3));
        p.drawPath(page(left));
    }
    p.setPen(QPen(kMid, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(128, 72), QPointF(128, 204));

    // Lines of text following the curve of each page.
    const int lineCount = small ? 3 : 4;
    const double lineGap = small ? 32 : 24;
    p.setPen(QPen(kMid, small ? 14 : 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < lineCount; ++i) {
        const double y = 84 + lineGap * i;
        QPainterPath left;
        left.moveTo(112, y + 8);
        left.quadTo(80, y - 8, 40, y - 2);
        QPainterPath right;
        right.moveTo(144, y + 8);
        right.quadTo(176, y - 8, 216, y - 2);
        p.drawPath(left);
        if (i < 2)
            p.drawPath(right);
    }

    // The outline below uses the same centre, angle and 112 x 44 size as this capsule. Its corner
    // radius of 22 is half the thickness, so it traces the capsule's edge exactly.
    drawCapsule(p, QPointF(184, 176), 112, 44, -38, kDeep, QColor(250, 252, 255));
    p.setPen(QPen(QColor(40, 64, 120, 120), small ? 6 : 2));
    p.setBrush(Qt::NoBrush);
    p.save();
    p.translate(184, 176);
    p.rotate(-38);
    p.drawRoundedRect(QRectF(-56, -22, 112, 44), 22, 22);
    p.restore();
    return icon;
}

} // namespace velistra::pictures
