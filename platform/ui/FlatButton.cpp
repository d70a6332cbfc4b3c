/*
 * Paints and drives a flat push button. Setters store a caption, glyph or colour and request a
 * repaint, plus a new size hint when the content size changes. paintEvent picks one of three looks
 * from the shared press and hover flags, which the mouse and key handlers keep and which end in
 * clicked(). Focus loss ends a Space press, and disabling clears every flag. The focus policy
 * drops to NoFocus only once the widget is polished.
 */
#include "platform/ui/FlatButton.h"

#include "platform/ui/ControlColor.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velistra::ui {

namespace {

// Gap in pixels between the glyph cell and the caption, added only when both exist, in sizeHint
// and paintEvent alike so the two agree.
constexpr int glyphSpacing = 4;

// The bitmap's bottom-left pixel names its transparent colour.
QPixmap withTransparentKey(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    // Converted to 32-bit ARGB so each scan line can be rewritten in place as QRgb values.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // The alpha bits are forced on here and in the comparison, so a pixel matches the key by
    // colour alone, whatever its alpha.
    const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

// Top and left edges take topLeft, bottom and right take bottomRight, so swapping the two colours
// turns a raised frame into a sunken one.
void drawFrame(QPainter &painter, const QRect &area, const QColor &topLeft, const QColor &bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
}

} // namespace

FlatButton::FlatButton(QWidget *parent)
    : QWidget(parent)
    , m_color(buttonFaceColor())
{
    // Never a tab stop. Until it is polished it accepts click focus, so that
    // the tab order a layout sets (which skips NoFocus widgets) places it;
    // then only a left press focuses it (see mousePressEvent).
    setFocusPolicy(Qt::ClickFocus);
}

void FlatButton::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    updateGeometry();
    update();
}

void FlatButton::setGlyph(const QPixmap &glyph)
{
    m_glyph = withTransparentKey(glyph);
    updateGeometry();
    update();
}

void FlatButton::setNumGlyphs(int count)
{
    // Clamped to 1..4 so glyphCell never divides by zero: 0 becomes 1 and 7 becomes 4.
    m_numGlyphs = qBound(1, count, 4);
    updateGeometry();
    update();
}

QColor FlatButton::color() const
{
    // While parentColor is on, m_color is ignored; setColor turns parentColor off.
    return m_parentColor ? parentControlColor(this) : m_color;
}

void FlatButton::setColor(const QColor &color)
{
    m_color = color;
    m_parentColor = false;
    update();
}

void FlatButton::setParentColor(bool on)
{
    m_parentColor = on;
    update();
}

void FlatButton::setColorBorder(const QColor &color)
{
    m_colorBorder = color;
    update();
}

void FlatButton::setColorFocused(const QColor &color)
{
    m_colorFocused = color;
    update();
}

void FlatButton::setColorDown(const QColor &color)
{
    m_colorDown = color;
    update();
}

void FlatButton::setColorHighLight(const QColor &color)
{
    m_colorHighLight = color;
    update();
}

void FlatButton::setColorShadow(const QColor &color)
{
    m_colorShadow = color;
    update();
}

void FlatButton::setTransparentAlways(bool on)
{
    m_transparentAlways = on;
    update();
}

QPixmap FlatButton::glyphCell() const
{
    if (m_glyph.isNull())
        return {};
    // Example: a 64-pixel-wide bitmap with two glyphs gives 32-pixel cells, and a disabled button
    // copies x 32..63. With one glyph the disabled button reuses cell 0.
    const int cellWidth = m_glyph.width() / m_numGlyphs;
    const int cell = (!isEnabled() && m_numGlyphs > 1) ? 1 : 0;
    return m_glyph.copy(cell * cellWidth, 0, cellWidth, m_glyph.height());
}

QSize FlatButton::sizeHint() const
{
    const QPixmap cell = glyphCell();
    int width = fontMetrics().horizontalAdvance(m_caption) + cell.width();
    if (!cell.isNull() && !m_caption.isEmpty())
        width += glyphSpacing;
    const int height = qMax(fontMetrics().height(), cell.height());
    // Content plus fixed padding: a 40-pixel caption beside a 16-pixel glyph in a 13-pixel-high
    // font gives 40+16+4+12 = 72 wide by max(13,16)+10 = 26 high.
    return {width + 12, height + 10};
}

FlatButton::Look FlatButton::look() const
{
    // Dragging out during a press clears m_pointerInside and m_hover, so the look falls to Rest. A
    // held Space shows Down wherever the pointer is.
    if ((m_mouseDown && m_pointerInside) || m_spaceDown)
        return Look::Down;
    if (m_hover)
        return Look::Hover;
    return Look::Rest;
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    const Look current = look();

    // With transparentAlways no look fills the face, but the frame is still drawn.
    if (!m_transparentAlways) {
        const QColor fill = current == Look::Down ? m_colorDown
                          : current == Look::Hover ? m_colorFocused
                                                   : color();
        painter.fillRect(area, fill);
    }
    switch (current) {
    case Look::Rest:
        drawFrame(painter, area, m_colorBorder, m_colorBorder);
        break;
    case Look::Hover:
        drawFrame(painter, area, m_colorHighLight, m_colorShadow);
        break;
    case Look::Down:
        drawFrame(painter, area, m_colorShadow, m_colorHighLight);
        break;
    }

    // Glyph and caption side by side, centred together.
    const QPixmap cell = glyphCell();
    const int textWidth = fontMetrics().horizontalAdvance(m_caption);
    int contentWidth = textWidth + cell.width();
    if (!cell.isNull() && !m_caption.isEmpty())
        contentWidth += glyphSpacing;
    const int shift = current == Look::Down ? 1 : 0;
    // Example: 56 pixels of content on a 72-pixel-wide button start at x 8, or at 9 while down.
    int x = (area.width() - contentWidth) / 2 + shift;
    if (!cell.isNull()) {
        painter.drawPixmap(x, (area.height() - cell.height()) / 2 + shift, cell);
        x += cell.width() + glyphSpacing;
    }
    if (!m_caption.isEmpty()) {
        // The caption colour comes from the palette's WindowText, not from any of the button's
        // colour properties.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        const QRect textArea(x, shift, textWidth + 1, area.height());
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
    }
}

void FlatButton::mousePressEvent(QMouseEvent *event)
{
    // Presses of every button are accepted so none reaches the parent, but only the left button
    // starts a press.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Focus is set by hand because after polish the policy is NoFocus, so the base class would not
    // give it.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    m_mouseDown = true;
    m_pointerInside = true;
    m_hover = true;
    update();
}

void FlatButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // Pointer tracking runs only during a left press; otherwise hover comes from enterEvent and
    // leaveEvent.
    if (!m_mouseDown)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    // Repaints only when the pointer crosses the edge, switching between Down and Rest.
    if (inside != m_pointerInside) {
        m_pointerInside = inside;
        m_hover = inside;
        update();
    }
}

void FlatButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release without a press recorded here emits nothing, e.g. a press begun before disabling,
    // which cleared m_mouseDown.
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return;
    m_mouseDown = false;
    const bool inside = rect().contains(event->position().toPoint());
    m_pointerInside = inside;
    m_hover = inside;
    update();
    // clicked() comes after the flags are reset, so a handler sees the button no longer pressed.
    if (inside)
        emit clicked();
}

void FlatButton::keyPressEvent(QKeyEvent *event)
{
    // Only a Space press with no modifiers is taken. Auto-repeats are accepted but change nothing.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            m_spaceDown = true;
            update();
        }
        event->accept();
        return;
    }
    // Enter and every other key: not ours (no default-button behaviour).
    QWidget::keyPressEvent(event);
}

void FlatButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Auto-repeated releases are swallowed, so a held Space clicks once, on the real release.
        if (event->isAutoRepeat())
            return;
        m_spaceDown = false;
        update();
        emit clicked();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void FlatButton::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus ends a Space press without a click, since the release then goes to another
    // widget.
    m_spaceDown = false;
    update();
    QWidget::focusOutEvent(event);
}

void FlatButton::setHover(bool on)
{
    if (m_hover == on)
        return;
    m_hover = on;
    update();
}

void FlatButton::enterEvent(QEnterEvent *event)
{
    // During a press, hover belongs to mouseMoveEvent and mouseReleaseEvent, so enter and leave
    // leave it alone.
    if (!m_mouseDown)
        setHover(true);
    QWidget::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent *event)
{
    if (!m_mouseDown)
        setHover(false);
    QWidget::leaveEvent(event);
}

bool FlatButton::event(QEvent *event)
{
    // Each Polish event sets NoFocus again, so a policy set from outside does not outlast a
    // repolish.
    if (event->type() == QEvent::Polish)
        setFocusPolicy(Qt::NoFocus);
    return QWidget::event(event);
}

void FlatButton::changeEvent(QEvent *event)
{
    // Disabling clears every press and hover flag, so a press cut short by disabling never clicks
    // and re-enabling starts at Rest.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_mouseDown = false;
        m_spaceDown = false;
        m_hover = false;
    }
    // The caption's metrics change with the font, and with them the size hint.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    // Every change event repaints, since enabling switches the glyph cell and the caption colour.
    update();
    QWidget::changeEvent(event);
}

} // namespace velistra::ui
