/*
 * A radio button drawn by hand: a 13-pixel circle with a 5-pixel dot while checked, and the
 * caption to its right. Press, move and release keep m_mouseDown, m_pointerInside and m_hover,
 * which choose the circle's face colour; a left release inside raises clicked() and then checks
 * the button. setChecked unchecks direct siblings with the same groupIndex through
 * uncheckSilently, which emits nothing. applyFocusPolicy makes the focus policy follow the checked
 * state and runs again on Polish. The arrow keys walk the focus chain among the parent's children.
 */
#include "platform/ui/FlatRadioButton.h"

#include "platform/ui/ControlColor.h"
#include "platform/ui/FlatButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace velistra::ui {

namespace {

constexpr int circleSize = 13;
constexpr int dotSize = 5;
// The caption starts 4 pixels right of the circle, at x = 17.
constexpr int captionLeft = circleSize + 4;

// Controls that take the focus when asked, tab stop or not: the flat
// buttons and radio buttons carry no focus policy of their own.
bool canTakeFocus(const QWidget *widget)
{
    // Windows, disabled widgets and hidden widgets never qualify, whatever their policy.
    if (widget->isWindow() || !widget->isEnabled() || !widget->isVisible())
        return false;
    return widget->focusPolicy() != Qt::NoFocus
        || qobject_cast<const FlatRadioButton *>(widget)
        || qobject_cast<const FlatButton *>(widget);
}

} // namespace

FlatRadioButton::FlatRadioButton(QWidget *parent)
    : QWidget(parent)
    , m_color(buttonFaceColor())
{
    // m_polished is still false here, so an unchecked button starts with ClickFocus.
    applyFocusPolicy();
}

// A tab stop exactly while checked; the mouse focus comes from a left press
// only (see mousePressEvent). Until polished an unchecked button accepts
// click focus, so that the tab order a layout sets (which skips NoFocus
// widgets) places it among its siblings for the arrow keys.
void FlatRadioButton::applyFocusPolicy()
{
    if (m_checked)
        setFocusPolicy(Qt::TabFocus);
    else
        setFocusPolicy(m_polished ? Qt::NoFocus : Qt::ClickFocus);
}

bool FlatRadioButton::event(QEvent *event)
{
    // Polish comes before the widget is first shown; from then on an unchecked button has NoFocus.
    if (event->type() == QEvent::Polish) {
        m_polished = true;
        applyFocusPolicy();
    }
    return QWidget::event(event);
}

void FlatRadioButton::setCaption(const QString &caption)
{
    m_caption = caption;
    updateGeometry();
    update();
}

void FlatRadioButton::setChecked(bool checked)
{
    if (m_checked == checked)
        return;
    // Unchecking touches no sibling and emits nothing, so a group can be left with none checked.
    if (!checked) {
        uncheckSilently();
        return;
    }
    m_checked = true;
    applyFocusPolicy();
    if (QWidget *parent = parentWidget()) {
        // Only direct children of the same parent form the group; a button with the same
        // groupIndex under another container is left alone.
        const auto siblings = parent->findChildren<FlatRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
        for (FlatRadioButton *sibling : siblings) {
            if (sibling != this && sibling->m_groupIndex == m_groupIndex)
                sibling->uncheckSilently();
        }
    }
    update();
    // Emitted after the group is updated, so a handler sees this button checked and its
    // group-mates unchecked.
    emit clicked();
}

void FlatRadioButton::uncheckSilently()
{
    if (!m_checked)
        return;
    m_checked = false;
    applyFocusPolicy();
    update();
}

void FlatRadioButton::setGroupIndex(int index)
{
    m_groupIndex = index;
}

QColor FlatRadioButton::color() const
{
    return m_parentColor ? parentControlColor(this) : m_color;
}

void FlatRadioButton::setColor(const QColor &color)
{
    m_color = color;
    m_parentColor = false;
    update();
}

void FlatRadioButton::setParentColor(bool on)
{
    m_parentColor = on;
    update();
}

void FlatRadioButton::setColorFocused(const QColor &color)
{
    m_colorFocused = color;
    update();
}

void FlatRadioButton::setColorDown(const QColor &color)
{
    m_colorDown = color;
    update();
}

void FlatRadioButton::setColorDot(const QColor &color)
{
    m_colorDot = color;
    update();
}

void FlatRadioButton::setColorBorder(const QColor &color)
{
    m_colorBorder = color;
    update();
}

QSize FlatRadioButton::sizeHint() const
{
    // For example, a caption advance of 40 gives a width of 17+40+1 = 58, and a font height of 16
    // gives a height of max(13,16)+2 = 18.
    return {captionLeft + fontMetrics().horizontalAdvance(m_caption) + 1,
            qMax(circleSize, fontMetrics().height()) + 2};
}

void FlatRadioButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
    painter.setRenderHint(QPainter::Antialiasing);

    // Integer division centres the circle: a height of 18 gives a top of (18-13)/2 = 2. The added
    // 0.5 and the diameter of 12 put the one-pixel pen on pixel centres inside the 13 pixels.
    const QRectF circle(0.5, (height() - circleSize) / 2 + 0.5, circleSize - 1, circleSize - 1);
    QColor face = color();
    // The pressed face shows only while the pointer is still inside. Dragged out, m_hover is
    // false, so the face falls back to the focus colour or the plain colour.
    if (m_mouseDown && m_pointerInside)
        face = m_colorDown;
    else if (m_hover || hasFocus())
        face = m_colorFocused;
    painter.setPen(m_colorBorder);
    painter.setBrush(face);
    painter.drawEllipse(circle);
    if (m_checked) {
        const QPointF centre = circle.center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colorDot);
        painter.drawEllipse(centre, dotSize / 2.0, dotSize / 2.0);
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // qMax keeps the width at 0 or more when the widget is narrower than 17 pixels.
    const QRect textArea(captionLeft, 0, qMax(0, width() - captionLeft), height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
}

void FlatRadioButton::mousePressEvent(QMouseEvent *event)
{
    // Every button press is accepted, so none is passed on to the parent.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Focus is set here by hand because a polished unchecked button has NoFocus and would not take
    // the focus on a click.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    m_mouseDown = true;
    m_pointerInside = true;
    update();
}

void FlatRadioButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_mouseDown)
        return;
    // Only a press-and-drag changes state here; hover without a press comes from enterEvent and
    // leaveEvent.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_pointerInside) {
        m_pointerInside = inside;
        m_hover = inside;
        update();
    }
}

void FlatRadioButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return;
    m_mouseDown = false;
    // Whether the pointer is inside is taken from the release position, so a release inside counts
    // even with no move event before it.
    m_pointerInside = rect().contains(event->position().toPoint());
    m_hover = m_pointerInside;
    update();
    if (!m_pointerInside)
        return;
    // A clicked() handler may free the button; the QPointer is then null and setChecked is
    // skipped.
    QPointer<FlatRadioButton> alive(this);
    emit clicked();
    if (alive && !m_checked)
        setChecked(true);
}

void FlatRadioButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveFocusAmongSiblings(true);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveFocusAmongSiblings(false);
        event->accept();
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept(); // a radio button is chosen with the mouse only
        return;
    default:
        // Other keys get QWidget's default handling.
        QWidget::keyPressEvent(event);
    }
}

void FlatRadioButton::moveFocusAmongSiblings(bool forward)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // The focus chain is a ring in tab order; walking it wraps by itself.
    QWidget *candidate = forward ? nextInFocusChain() : previousInFocusChain();
    // The walk stops on coming back to itself, so with no other qualifying sibling the focus stays
    // put. Widgets under other parents are passed over, not treated as an end.
    while (candidate && candidate != this) {
        // canTakeFocus, not the focus policy, decides, so an unchecked sibling with NoFocus can
        // still be reached.
        if (candidate->parentWidget() == parent && canTakeFocus(candidate)) {
            // Only the focus moves; the arrow keys never check the button they land on.
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
}

void FlatRadioButton::focusInEvent(QFocusEvent *event)
{
    // Repaints so that the face switches to or from the focus colour.
    update();
    QWidget::focusInEvent(event);
}

void FlatRadioButton::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void FlatRadioButton::enterEvent(QEnterEvent *event)
{
    // During a press, mouseMoveEvent sets m_hover from the pointer position instead.
    if (!m_mouseDown) {
        m_hover = true;
        update();
    }
    QWidget::enterEvent(event);
}

void FlatRadioButton::leaveEvent(QEvent *event)
{
    if (!m_mouseDown) {
        m_hover = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void FlatRadioButton::changeEvent(QEvent *event)
{
    // Disabling clears the press and hover states. Since m_mouseDown is then false, a later
    // release is ignored.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_mouseDown = false;
        m_hover = false;
    }
    // A new font changes both the caption advance and the line height used by sizeHint.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    update();
    QWidget::changeEvent(event);
}

} // namespace velistra::ui
