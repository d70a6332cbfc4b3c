/*
 * Paints an etched line or frame from the shape and style names, using the palette's dark and
 * light colours. Each setter stores its name and schedules a repaint, and paintEvent picks the
 * order of the two colours from the style.
 */
#include "platform/ui/Bevel.h"

#include <QPainter>

namespace velistra::ui {

Bevel::Bevel(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events go to whatever lies beneath, and NoFocus keeps the bevel out of the tab chain.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Bevel::setShape(const QString &shape)
{
    m_shape = shape;
    update();
}

void Bevel::setStyle(const QString &style)
{
    m_style = style;
    update();
}

void Bevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    // Any style other than "bsRaised" draws lowered: shadow first, highlight second.
    const bool raised = m_style == QLatin1String("bsRaised");
    const QColor first = raised ? highlight : shadow;
    const QColor second = raised ? shadow : highlight;
    const int right = width() - 1;
    const int bottom = height() - 1;

    // A top line is two one-pixel lines on rows 0 and 1; an unknown shape draws nothing.
    if (m_shape == QLatin1String("bsTopLine")) {
        painter.setPen(first);
        painter.drawLine(0, 0, right, 0);
        painter.setPen(second);
        painter.drawLine(0, 1, right, 1);
    } else if (m_shape == QLatin1String("bsBox")) {
        // Top and left edges take the first colour, bottom and right the second, so a lowered box
        // looks sunken.
        painter.setPen(first);
        painter.drawLine(0, 0, right, 0);
        painter.drawLine(0, 0, 0, bottom);
        painter.setPen(second);
        painter.drawLine(0, bottom, right, bottom);
        painter.drawLine(right, 0, right, bottom);
    }
}

} // namespace velistra::ui
