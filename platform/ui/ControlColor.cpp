/*
 * Works out the colour a control takes from its parent, with the application's button face colour
 * as fallback, and schedules repaints of a widget's whole subtree.
 */
#include "platform/ui/ControlColor.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace velistra::ui {

QColor parentControlColor(const QWidget *widget)
{
    // A null widget, or one with no parent widget, gets the button face colour.
    const QWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return buttonFaceColor();
    const QVariant own = parent->property("color");
    // A missing property, one that is not a colour, or an invalid colour falls through to the
    // parent's palette.
    if (own.isValid() && own.canConvert<QColor>()) {
        const QColor color = own.value<QColor>();
        if (color.isValid())
            return color;
    }
    return parent->palette().color(QPalette::Window);
}

QColor buttonFaceColor()
{
    return QApplication::palette().color(QPalette::Button);
}

void repaintDescendants(QWidget *widget)
{
    widget->update();
    // findChildren searches recursively, so every descendant is scheduled, not only the direct
    // children.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}

} // namespace velistra::ui
