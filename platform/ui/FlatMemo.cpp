#include "platform/ui/FlatMemo.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>

namespace velistra::ui {

FlatMemo::FlatMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameStyle(QFrame::NoFrame);
    // Room for the one-pixel border, drawn over the memo's own edge.
    setViewportMargins(1, 1, 1, 1);
    document()->setDocumentMargin(2);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setReadOnly(true);
    updateColors();
}

void FlatMemo::setReadOnly(bool readOnly)
{
    QPlainTextEdit::setReadOnly(readOnly);
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void FlatMemo::setColorFlat(const QColor &color)
{
    m_colorFlat = color;
    updateColors();
}

void FlatMemo::setColorBorder(const QColor &color)
{
    m_colorBorder = color;
    update();
}

QColor FlatMemo::currentBackground() const
{
    return (hasFocus() || m_hover) ? QColor(Qt::white) : m_colorFlat;
}

void FlatMemo::updateColors()
{
    const QColor background = currentBackground();
    if (palette().color(QPalette::Base) != background) {
        QPalette colours = palette();
        colours.setColor(QPalette::Base, background);
        colours.setColor(QPalette::Window, background);
        setPalette(colours);
    }
    viewport()->update();
    update();
}

void FlatMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    updateColors();
}

void FlatMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    updateColors();
}

void FlatMemo::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    updateColors();
    QPlainTextEdit::enterEvent(event);
}

void FlatMemo::leaveEvent(QEvent *event)
{
    m_hover = false;
    updateColors();
    QPlainTextEdit::leaveEvent(event);
}

bool FlatMemo::event(QEvent *event)
{
    const bool handled = QPlainTextEdit::event(event);
    // paintEvent() paints the viewport; the border belongs to the memo itself.
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        painter.fillRect(rect(), currentBackground());
        painter.setPen(m_colorBorder);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

} // namespace velistra::ui
