#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>

namespace velistra::pictures {

// A ring molecule with two side chains, drawn as bonds and atoms.
void drawMolecule(QPainter &painter, QPointF centre, double bond, double angleDegrees,
                  const QColor &bondColour, const QColor &atomColour);

// A two-tone capsule lying along `angleDegrees`.
void drawCapsule(QPainter &painter, QPointF centre, double length, double thickness,
                 double angleDegrees, const QColor &left, const QColor &right);

} // namespace velistra::pictures
