#include "platform/ui/Label.h"

#include "platform/ui/ControlColor.h"

#include <QEvent>
#include <QPainter>

namespace velistra::ui {

Label::Label(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void Label::setText(const QString &text)
{
    QLabel::setText(text);
    fitToText();
}

void Label::setAutoSize(bool on)
{
    m_autoSize = on;
    fitToText();
}

void Label::setTransparent(bool on)
{
    m_transparent = on;
    update();
}

void Label::fitToText()
{
    if (m_autoSize && !wordWrap())
        resize(sizeHint());
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

void Label::paintEvent(QPaintEvent *event)
{
    if (!m_transparent) {
        QPainter painter(this);
        painter.fillRect(rect(), parentControlColor(this));
    }
    QLabel::paintEvent(event);
}

} // namespace velistra::ui
