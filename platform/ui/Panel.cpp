/*
 * A container that attaches AlignedChildren with inset 0 and paints its whole rect in its
 * palette's Window colour.
 */
#include "platform/ui/Panel.h"

#include "platform/ui/AlignedChildren.h"

#include <QPainter>

namespace velistra::ui {

Panel::Panel(QWidget *parent)
    : QWidget(parent)
{
    AlignedChildren::attach(this, 0);
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace velistra::ui
