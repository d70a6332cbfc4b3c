#include "platform/ui/FlatMemo.h"

#include <QEvent>
#include <QGlyphRun>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <cmath>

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
    connect(this, &QPlainTextEdit::textChanged, this, &FlatMemo::hideLaidOutGlyphs);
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

// The faces' Latin letters advance by half pixels at small sizes, so text
// laid out after an odd number of them stands on half pixels, where the
// glyphs are drawn from their outlines, blurred and looking larger than the
// same characters on whole pixels. The Windows text renderer draws every
// glyph on a whole pixel; so does the memo. The base class still paints the
// background, the selection (its text included) and the caret, with the
// text itself made transparent; the rest of the glyphs are drawn here, each
// moved to the nearest whole pixel. The layout, and with it every column
// lined up by tabs, stays as it is.
void FlatMemo::hideLaidOutGlyphs()
{
    if (m_hidingGlyphs)
        return;
    m_hidingGlyphs = true;
    QTextCharFormat transparent;
    transparent.setForeground(Qt::transparent);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(transparent);
    m_hidingGlyphs = false;
}

void FlatMemo::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    drawGlyphsOnWholePixels(event->rect());
}

void FlatMemo::drawGlyphsOnWholePixels(const QRect &area)
{
    QPainter painter(viewport());
    painter.setClipRect(area);
    painter.setPen(palette().color(QPalette::Text));
    const QTextCursor cursor = textCursor();
    const int selectionStart = cursor.selectionStart();
    const int selectionEnd = cursor.selectionEnd();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        if (!block.isVisible() || bounds.bottom() < area.top())
            continue;
        const QTextLayout *layout = block.layout();
        const QPointF origin = bounds.topLeft() + layout->position();
        // Selected text is the base class's to draw, in the selection's colours.
        const int begin = block.position();
        const int end = begin + block.length();
        const int selectedFrom = std::clamp(selectionStart, begin, end) - begin;
        const int selectedTo = std::clamp(selectionEnd, begin, end) - begin;
        for (const auto &[from, to] : {std::pair{0, selectedFrom}, std::pair{selectedTo, end - begin}}) {
            if (to <= from)
                continue;
            for (QGlyphRun run : layout->glyphRuns(from, to - from)) {
                QList<QPointF> positions = run.positions();
                for (QPointF &position : positions)
                    position.setX(std::round(origin.x() + position.x()) - origin.x());
                run.setPositions(positions);
                painter.drawGlyphRun(origin, run);
            }
        }
    }
}

// The copy, the primary selection and a drag all take their data from here.
// The base class would add the text as rich text, formats and all, and the
// transparent colour that hides the laid-out glyphs would make it paste
// invisible; the memo holds plain text and gives plain text.
QMimeData *FlatMemo::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    return data;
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
