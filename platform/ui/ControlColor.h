#pragma once

#include <QColor>

class QWidget;

namespace velistra::ui {

// The colour a control takes over from its parent when its parentColor is
// set: the parent's own "color" property where it has one (the flat
// controls), otherwise the parent's window colour.
QColor parentControlColor(const QWidget *widget);

// The system's button face colour (the controls' default colour).
QColor buttonFaceColor();

// Repaints everything inside `widget`: children that take over its colour
// must follow a change of it.
void repaintDescendants(QWidget *widget);

} // namespace velistra::ui
