/*
 * Paints a flat container. Unless it is transparent, it fills itself with its own colour, or with
 * the parent's while parentColor is set, and then draws a one-pixel frame: highlight on the top
 * and left edges, shadow on the bottom and right. The constructor attaches AlignedChildren with an
 * inset of 1. Changes to the colour or to parentColor go through repaintDescendants. Changes to
 * transparent or to the frame colours only update the panel itself.
 */
#include "platform/ui/FlatPanel.h"

#include "platform/ui/AlignedChildren.h"
#include "platform/ui/ControlColor.h"

#include <QPainter>

namespace velistra::ui {

FlatPanel::FlatPanel(QWidget *parent)
    : QWidget(parent)
    , m_color(buttonFaceColor())
{
    AlignedChildren::attach(this, 1);
}

QColor FlatPanel::color() const
{
    return m_parentColor ? parentControlColor(this) : m_color;
}

void FlatPanel::setColor(const QColor &color)
{
    // Returns early only when the colour is unchanged and already the panel's own. While
    // parentColor is set, even the same colour must go on, because it has to replace the parent's.
    if (m_color == color && !m_parentColor)
        return;
    m_color = color;
    m_parentColor = false;
    repaintDescendants(this);
}

void FlatPanel::setParentColor(bool on)
{
    if (m_parentColor == on)
        return;
    m_parentColor = on;
    repaintDescendants(this);
}

void FlatPanel::setTransparent(bool on)
{
    if (m_transparent == on)
        return;
    m_transparent = on;
    update();
}

void FlatPanel::setColorHighLight(const QColor &color)
{
    m_colorHighLight = color;
    update();
}

void FlatPanel::setColorShadow(const QColor &color)
{
    m_colorShadow = color;
    update();
}

void FlatPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    if (!m_transparent)
        painter.fillRect(area, color());
    // With zero width or height the corner points make no frame, so only the fill runs.
    if (area.isEmpty())
        return;
    // rect().bottomRight() is (width-1, height-1), so the lines lie on the outermost pixels. For
    // example, 100×40 gives corners (0,0) and (99,39).
    painter.setPen(m_colorHighLight);
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(m_colorShadow);
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
}

} // namespace velistra::ui
