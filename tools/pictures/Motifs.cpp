/*
 * Draws the two shared motifs onto a painter the caller provides. Each function saves the painter,
 * moves the origin to centre and rotates by angleDegrees, so the shape is built around (0, 0) at
 * any angle. Pen, brush and transform are restored before returning, so callers keep their own
 * state.
 */
#include "Motifs.h"

#include <QLineF>
#include <QPainterPath>
#include <QTransform>
#include <array>
#include <cmath>
#include <numbers>

namespace velistra::pictures {

void drawMolecule(QPainter &painter, QPointF centre, double bond, double angleDegrees,
                  const QColor &bondColour, const QColor &atomColour)
{
    painter.save();
    painter.translate(centre);
    painter.rotate(angleDegrees);

    std::array<QPointF, 6> ring;
    for (int i = 0; i < 6; ++i) {
        // Corners sit at 30 + 60 i degrees, bond units from the centre. A regular hexagon's side
        // equals its radius, so every ring bond is bond long.
        const double a = std::numbers::pi / 3.0 * i + std::numbers::pi / 6.0;
        ring[size_t(i)] = QPointF(bond * std::cos(a), bond * std::sin(a));
    }
    // Side chains leave the ring outwards from two opposite corners.
    const QPointF out0 = ring[0] * 2.0;
    // Doubling a corner's position puts each chain's first atom one bond further out along the
    // same direction. The second atom is then offset by a fixed step.
    const QPointF out0b = out0 + QPointF(bond * 0.95, -bond * 0.45);
    const QPointF out3 = ring[3] * 2.0;
    const QPointF out3b = out3 + QPointF(-bond * 0.5, bond * 0.85);

    QPen pen(bondColour, bond * 0.14, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i)
        painter.drawLine(ring[size_t(i)], ring[size_t((i + 1) % 6)]);
    // Alternate double bonds, drawn inside the ring.
    for (int i = 0; i < 6; i += 2) {
        const QLineF edge(ring[size_t(i)], ring[size_t((i + 1) % 6)]);
        // Each inner line spans the middle 60 percent of an edge, scaled 22 percent towards the
        // centre.
        painter.drawLine(QLineF(edge.pointAt(0.2) * 0.78, edge.pointAt(0.8) * 0.78));
    }
    painter.drawLine(ring[0], out0);
    painter.drawLine(out0, out0b);
    painter.drawLine(ring[3], out3);
    painter.drawLine(out3, out3b);

    painter.setPen(Qt::NoPen);
    painter.setBrush(atomColour);
    // Chain atoms get one and a half times the ring atoms' radius. All atoms are drawn after the
    // bonds, so they cover the line ends.
    const double small = bond * 0.16;
    for (const QPointF &atom : ring)
        painter.drawEllipse(atom, small, small);
    for (const QPointF &atom : {out0, out0b, out3, out3b})
        painter.drawEllipse(atom, small * 1.5, small * 1.5);
    painter.restore();
}

void drawCapsule(QPainter &painter, QPointF centre, double length, double thickness,
                 double angleDegrees, const QColor &left, const QColor &right)
{
    painter.save();
    painter.translate(centre);
    painter.rotate(angleDegrees);
    // With r at half the thickness, the rounded rectangle becomes a stadium: a capsule 22 long and
    // 9 thick has round ends of radius 4.5.
    const double r = thickness / 2.0;
    const QRectF whole(-length / 2.0, -r, length, thickness);

    QPainterPath capsule;
    capsule.addRoundedRect(whole, r, r);
    QPainterPath leftHalf;
    leftHalf.addRect(QRectF(-length / 2.0, -r, length / 2.0, thickness));
    painter.setPen(Qt::NoPen);
    painter.setBrush(right);
    painter.drawPath(capsule);
    painter.setBrush(left);
    // The whole capsule is filled in the right colour, then its overlap with the left half
    // rectangle is painted over. The split therefore falls exactly at the middle, and the left end
    // stays round.
    painter.drawPath(capsule.intersected(leftHalf));

    // A soft highlight along the upper edge gives the shell its roundness.
    QColor shine(255, 255, 255, qMin(left.alpha(), right.alpha()) / 2);
    painter.setBrush(shine);
    painter.drawRoundedRect(QRectF(-length / 2.0 + r * 0.6, -r * 0.62, length - r * 1.2, r * 0.38),
                            r * 0.19, r * 0.19);
    painter.restore();
}

} // namespace velistra::pictures
