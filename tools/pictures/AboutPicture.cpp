/*
 * Paints the about box picture: a stethoscope, a tilted syringe, a medicine bottle and pills over
 * a pale blue gradient, 93 x 196 pixels. aboutPicture runs every paint function on one QPainter,
 * ground first, so each later motif lies on top of the earlier ones. The painter is scaled once,
 * so every function draws in 93 x 196 coordinates onto an image kScale times larger, which is then
 * scaled down smoothly. paintSyringe wraps its own transform in save and restore, so the motifs
 * after it draw in unchanged coordinates.
 */
#include "Motifs.h"
#include "Pictures.h"
#include "Soften.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace velistra::pictures {

namespace {

// Final pixel size. Every drawing coordinate below is in these units.
constexpr QSize kSize(93, 196);
// Drawn larger and scaled down, which smooths the small shapes.
constexpr int kScale = 4;

void paintGround(QPainter &p)
{
    // The gradient runs from the top-left corner to (30, bottom), so the shading tilts slightly
    // instead of being purely vertical.
    QLinearGradient ground(0, 0, 30, kSize.height());
    ground.setColorAt(0.0, QColor(238, 243, 250));
    ground.setColorAt(0.6, QColor(206, 218, 236));
    ground.setColorAt(1.0, QColor(172, 190, 218));
    p.fillRect(QRectF(0, 0, kSize.width(), kSize.height()), ground);

    // A white glow that fades to full transparency at radius 70 brightens the upper right over the
    // linear ground.
    QRadialGradient glow(QPointF(70, 40), 70);
    glow.setColorAt(0.0, QColor(255, 255, 255, 150));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, kSize.width(), kSize.height()), glow);
}

void paintStethoscope(QPainter &p)
{
    const QColor tube(50, 62, 80);
    // Both earpiece tubes end at (45, 44), the point where the hose path starts, so the three
    // curves meet at one point.
    QPainterPath ears;
    ears.moveTo(26, 9);
    ears.cubicTo(20, 22, 30, 38, 45, 44);
    ears.moveTo(64, 9);
    ears.cubicTo(70, 22, 60, 38, 45, 44);
    p.setPen(QPen(QColor(150, 160, 176), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(ears);

    QPainterPath hose;
    hose.moveTo(45, 44);
    hose.lineTo(45, 52);
    hose.cubicTo(45, 70, 16, 64, 18, 82);
    hose.cubicTo(20, 100, 56, 104, 64, 90);
    p.setPen(QPen(tube, 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(hose);

    // The earpiece tips are filled after the tubes, so the dots cover the tubes' round caps.
    p.setPen(Qt::NoPen);
    p.setBrush(tube);
    p.drawEllipse(QPointF(26, 9), 2.8, 2.8);
    p.drawEllipse(QPointF(64, 9), 2.8, 2.8);

    // Chest piece: a steel drum with a dark diaphragm.
    QRadialGradient steel(QPointF(66, 83), 12);
    steel.setColorAt(0.0, QColor(248, 250, 252));
    steel.setColorAt(0.7, QColor(170, 180, 192));
    steel.setColorAt(1.0, QColor(110, 120, 134));
    p.setBrush(steel);
    p.setPen(QPen(QColor(80, 90, 104), 0.8));
    // The drum's centre (69, 87) sits below and right of the gradient's centre (66, 83), so the
    // bright spot falls on its upper left.
    p.drawEllipse(QPointF(69, 87), 10, 10);
    p.setBrush(QColor(64, 74, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(69, 87), 6.2, 6.2);
    p.setBrush(QColor(255, 255, 255, 110));
    // A small translucent white ellipse on the diaphragm serves as a reflection.
    p.drawEllipse(QPointF(67, 85), 2.4, 1.6);
}

void paintSyringe(QPainter &p)
{
    // Inside this save/restore pair the syringe is drawn along the x axis around (47, 118), turned
    // 28 degrees anticlockwise on screen and shrunk to 85 percent.
    p.save();
    p.translate(47, 118);
    p.rotate(-28);
    p.scale(0.85, 0.85);
    const QColor line(84, 100, 122);

    // Plunger rod and thumb rest, left of the barrel.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 160, 174));
    p.drawRect(QRectF(-38, -1.6, 14, 3.2));
    p.drawRoundedRect(QRectF(-41, -6, 3, 12), 1, 1);

    // Barrel with liquid and graduation marks.
    const QRectF barrel(-25, -6, 40, 12);
    p.setBrush(QColor(248, 251, 255, 230));
    p.setPen(QPen(line, 0.9));
    p.drawRoundedRect(barrel, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 150, 214, 200));
    // The liquid spans x -8 to 14.4, between the plunger head and the hub. The dark bar drawn
    // next, at x -10 to -7.8, is the plunger head over the liquid's left end.
    p.drawRect(QRectF(-8, -4.8, 22.4, 9.6));
    p.setBrush(QColor(60, 66, 76));
    p.drawRect(QRectF(-10, -5, 2.2, 10));
    p.setPen(QPen(line, 0.6));
    // Eight marks 4.5 units apart, from x = -20 to 11.5, hang from the barrel's top edge. Even
    // marks reach y = -2.4 and odd marks stop at -3.8, so long and short marks alternate.
    for (int i = 0; i < 8; ++i) {
        const double x = -20 + 4.5 * i;
        p.drawLine(QPointF(x, -6), QPointF(x, i % 2 ? -3.8 : -2.4));
    }
    p.setPen(QPen(line, 0.9));
    p.drawLine(QPointF(-25, -8), QPointF(-25, 8)); // finger flange

    // Hub and needle.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 170, 220));
    p.drawRect(QRectF(15, -2.6, 5, 5.2));
    p.setPen(QPen(QColor(140, 148, 160), 0.9, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(20, 0), QPointF(40, 0));
    p.restore();
}

void paintBottle(QPainter &p)
{
    // Shadow on the ground.
    p.setPen(Qt::NoPen);
    // The shadow is centred on y = 191, the bottom edge of the bottle body.
    p.setBrush(QColor(40, 50, 70, 60));
    p.drawEllipse(QPointF(33, 191), 22, 3.5);

    // The cap spans y 139 to 152 and the body starts at 150. The cap is drawn second, so its lower
    // two units cover the body's top.
    const QRectF body(13, 150, 40, 41);
    QLinearGradient amber(body.left(), 0, body.right(), 0);
    amber.setColorAt(0.0, QColor(120, 62, 20));
    amber.setColorAt(0.3, QColor(196, 120, 48));
    amber.setColorAt(1.0, QColor(108, 56, 18));
    p.setBrush(amber);
    p.drawRoundedRect(body, 5, 5);

    const QRectF cap(15, 139, 36, 13);
    QLinearGradient white(cap.left(), 0, cap.right(), 0);
    white.setColorAt(0.0, QColor(196, 200, 208));
    white.setColorAt(0.35, QColor(250, 250, 252));
    white.setColorAt(1.0, QColor(180, 186, 196));
    p.setBrush(white);
    p.drawRoundedRect(cap, 2, 2);
    p.setPen(QPen(QColor(150, 156, 168), 0.6));
    // Grip ridges are placed every 3 units from x = 18 while x < 50, which gives 18 to 48,
    // stopping short of the cap's right edge at 51.
    for (double x = cap.left() + 3; x < cap.right() - 1; x += 3)
        p.drawLine(QPointF(x, cap.top() + 2), QPointF(x, cap.bottom() - 2));

    // Label with a cross.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(246, 246, 242));
    p.drawRect(QRectF(16, 161, 34, 20));
    // The two bars are equal, 14 by 5, and both are centred on (33, 171), which makes an even
    // cross on the label.
    p.setBrush(QColor(60, 110, 190));
    p.drawRect(QRectF(30.5, 164, 5, 14));
    p.drawRect(QRectF(26, 168.5, 14, 5));

    // Gloss down the left side.
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRoundedRect(QRectF(17, 152, 3, 36), 1.5, 1.5);
}

void paintPills(QPainter &p)
{
    // A capsule tilted 35 degrees, red on its left half and white on its right, followed by a
    // round tablet with a score line across its middle.
    drawCapsule(p, QPointF(72, 166), 22, 9, 35, QColor(204, 70, 62), QColor(244, 244, 246));
    p.setPen(QPen(QColor(150, 156, 168), 0.6));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(74, 187), 7, 4.5);
    p.drawLine(QPointF(70, 187), QPointF(78, 187));
}

} // namespace

QImage aboutPicture()
{
    // QImage does not initialise pixels on creation; paintGround covers the whole area before
    // anything else is drawn.
    QImage large(kSize * kScale, QImage::Format_RGB32);
    {
        // The QPainter lives in the inner block, so painting ends before large is scaled and
        // returned.
        QPainter p(&large);
        p.setRenderHint(QPainter::Antialiasing);
        // With the painter scaled by kScale, the 93 x 196 coordinates fill a 372 x 784 pixel
        // image.
        p.scale(kScale, kScale);
        paintGround(p);
        paintStethoscope(p);
        paintSyringe(p);
        paintBottle(p);
        paintPills(p);
    }
    // The aspect ratio is exact, so IgnoreAspectRatio changes nothing. SmoothTransformation
    // filters the four-times image down to kSize.
    return large.scaled(kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace velistra::pictures
