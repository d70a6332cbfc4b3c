/*
 * Implements a flat line edit whose background is worked out from focus, hover and the
 * application's focus widget. updateColors stores that background as the palette's Base colour,
 * and paintEvent draws a one-pixel border over it. Hover, focus and parent changes, and every
 * application focus change while hovered, go through updateColors. Key presses are first offered
 * to keyDown listeners, which can swallow them.
 */
#include "platform/ui/FlatEdit.h"

#include "platform/ui/ControlColor.h"
#include "platform/ui/VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace velistra::ui {

namespace {

constexpr int heightOverText = 6;

bool focusIsOnFlatEdit()
{
    // True when the application's focus is on any FlatEdit, this one included.
    return qobject_cast<FlatEdit *>(QApplication::focusWidget()) != nullptr;
}

} // namespace

FlatEdit::FlatEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setContentsMargins(1, 1, 1, 1);
    fitHeightToFont();
    updateColors();
    // Hovering paints white only while no FlatEdit holds the focus.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (m_hover)
            updateColors();
    });
}

void FlatEdit::setColorFlat(const QColor &color)
{
    m_colorFlat = color;
    updateColors();
}

void FlatEdit::setColorBorder(const QColor &color)
{
    m_colorBorder = color;
    update();
}

void FlatEdit::setParentColor(bool on)
{
    m_parentColor = on;
    updateColors();
}

QColor FlatEdit::currentBackground() const
{
    // Example: hovered while another FlatEdit has the focus gives colorFlat; hovered while a
    // button has it gives white, or the parent's colour.
    const bool active = hasFocus() || (m_hover && !focusIsOnFlatEdit());
    if (!active)
        return m_colorFlat;
    return m_parentColor ? parentControlColor(this) : QColor(Qt::white);
}

void FlatEdit::updateColors()
{
    const QColor background = currentBackground();
    // The palette is replaced only when the colour differs, sparing a PaletteChange on every call.
    if (palette().color(QPalette::Base) != background) {
        QPalette colours = palette();
        colours.setColor(QPalette::Base, background);
        setPalette(colours);
    }
    update();
}

void FlatEdit::fitHeightToFont()
{
    setFixedHeight(fontMetrics().height() + heightOverText);
}

void FlatEdit::keyPressEvent(QKeyEvent *event)
{
    const quint16 original = virtualKeyCode(event);
    quint16 key = original;
    // A keyDown handler may delete the box; the guarded pointer catches that before the event or
    // the base class is touched.
    QPointer<FlatEdit> alive(this);
    emit keyDown(key, event->modifiers());
    if (!alive)
        return;
    // Only a nonzero code zeroed by a handler is swallowed; keys with no virtual-key code always
    // reach the base class.
    if (original != 0 && key == 0) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FlatEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:      // a press on the box places the caret itself
    case Qt::PopupFocusReason:      // back from its own context menu
    case Qt::ActiveWindowFocusReason: // the window was re-activated
        break;
    default:
        selectAll();
        break;
    }
    updateColors();
}

void FlatEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    updateColors();
}

void FlatEdit::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    updateColors();
    QLineEdit::enterEvent(event);
}

void FlatEdit::leaveEvent(QEvent *event)
{
    m_hover = false;
    updateColors();
    QLineEdit::leaveEvent(event);
}

void FlatEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // A new parent can change parentControlColor, hence the recolour.
    if (event->type() == QEvent::FontChange)
        fitHeightToFont();
    else if (event->type() == QEvent::ParentChange)
        updateColors();
}

void FlatEdit::paintEvent(QPaintEvent *event)
{
    {
        // The fill has its own painter scope, ended before the base class paints the widget.
        QPainter painter(this);
        painter.fillRect(rect(), currentBackground());
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(m_colorBorder);
    // The border is drawn last, over the text, on the widget's outermost pixel row and column.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace velistra::ui
