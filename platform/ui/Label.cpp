/*
 * A QLabel that can size itself to its text and can draw plain lines at a fixed pixel pitch.
 * setText, setAutoSize, setLineHeight and font changes all call fitToText, which resizes to
 * sizeHint while autoSize is on and word wrap is off. While hasOwnPitch holds, sizeHint,
 * minimumSizeHint and paintEvent use lines, pitchedTextSize and paintPitchedLines. Otherwise
 * QLabel computes and paints the text over the background this class fills.
 */
#include "platform/ui/Label.h"

#include "platform/ui/ControlColor.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QtMath>

#include <algorithm>

namespace velistra::ui {

Label::Label(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps the split of text() in lines the same as what is drawn.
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

void Label::setLineHeight(int pixels)
{
    // Negative values become 0, which turns the own pitch off.
    m_lineHeight = std::max(0, pixels);
    updateGeometry();
    fitToText();
    update();
}

QStringList Label::lines() const
{
    // CR LF, a lone CR and a lone LF each end a line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text().split(lineBreak);
}

QSize Label::pitchedTextSize() const
{
    const QFontMetricsF metrics(font());
    const QStringList all = lines();
    qreal widest = 0;
    for (const QString &line : all)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QMargins frame = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    // For example, 3 lines at lineHeight 14 with margin 2 and no contents margins give a height of
    // 42+4 = 46. A widest line of 57.3 gives a width of 58+4 = 62.
    return QSize(qCeil(widest), int(all.size()) * m_lineHeight).grownBy(frame);
}

QSize Label::sizeHint() const
{
    return hasOwnPitch() ? pitchedTextSize() : QLabel::sizeHint();
}

QSize Label::minimumSizeHint() const
{
    return hasOwnPitch() ? pitchedTextSize() : QLabel::minimumSizeHint();
}

void Label::fitToText()
{
    // With word wrap the height depends on the width, so the label keeps its size.
    if (m_autoSize && !wordWrap())
        resize(sizeHint());
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

void Label::paintPitchedLines(QPainter &painter) const
{
    // The font's cell (ascent + descent) goes into each line's slot. A slot
    // lower than the cell shrinks it about the baseline, so that descenders
    // of the last line stay inside the label; a taller one keeps the cell at
    // its top.
    const QFontMetricsF metrics(font());
    const qreal cell = metrics.ascent() + metrics.descent();
    // For example, with ascent 13 and descent 3 (cell 16), lineHeight 12 gives min(13, 12·13/16) =
    // 9.75, drawn at top+10, while lineHeight 20 gives 13. The cell > 0 test avoids a division by
    // zero.
    const qreal baseline = cell > 0 ? std::min(metrics.ascent(), m_lineHeight * metrics.ascent() / cell)
                                    : metrics.ascent();
    const QRect area = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));

    // A disabled label uses the disabled text colour; an enabled one follows whether its window is
    // active.
    const QPalette::ColorGroup group = !isEnabled()    ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    painter.setPen(palette().color(group, foregroundRole()));
    painter.setFont(font());
    int top = area.top();
    for (const QString &line : lines()) {
        // Lines are always drawn at the left edge; alignment() is not applied on this path.
        painter.drawText(QPointF(area.left(), top + qRound(baseline)), line);
        top += m_lineHeight;
    }
}

void Label::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), parentControlColor(this));
    if (hasOwnPitch()) {
        paintPitchedLines(painter);
        return;
    }
    // The painter is ended first so that QLabel::paintEvent can open its own painter on the same
    // widget.
    painter.end();
    QLabel::paintEvent(event);
}

} // namespace velistra::ui
