/*
 * Lays out a container's widget children by each one's "align" property, in the way the header
 * describes. attach puts one AlignedChildren on a container as a direct QObject child, so it is
 * deleted with the container, and installs it as an event filter on the container and on every
 * widget child. Events such as a child added or removed, a resize, a show, a visibility change or
 * a change to "align" lead to layoutChildren. layoutChildren shrinks one free rectangle as it
 * places each aligned child. The m_laying flag keeps the geometry changes it makes from starting
 * another layout.
 */
#include "platform/ui/AlignedChildren.h"

#include <QChildEvent>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QRect>
#include <QWidget>

#include <array>

namespace velistra::ui {

namespace {

enum class Align { None, Top, Bottom, Left, Right, Client };

Align alignOf(const QWidget *widget)
{
    const QString name = widget->property("align").toString();
    if (name == QLatin1String("alTop"))
        return Align::Top;
    if (name == QLatin1String("alBottom"))
        return Align::Bottom;
    if (name == QLatin1String("alLeft"))
        return Align::Left;
    if (name == QLatin1String("alRight"))
        return Align::Right;
    if (name == QLatin1String("alClient"))
        return Align::Client;
    return Align::None;
}

AlignedChildren *attachedTo(const QWidget *container)
{
    // The helper is a direct child of the container, so this finds one attached earlier. A helper
    // on a nested container is not found.
    return container->findChild<AlignedChildren *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void AlignedChildren::attach(QWidget *container, int inset)
{
    if (!container)
        return;
    if (AlignedChildren *existing = attachedTo(container)) {
        existing->m_inset = inset;
        existing->layoutChildren();
        return;
    }
    // The container owns the helper as its QObject parent, so nothing else keeps or deletes the
    // pointer.
    new AlignedChildren(container, inset);
}

void AlignedChildren::relayout(QWidget *container)
{
    if (!container)
        return;
    if (AlignedChildren *existing = attachedTo(container))
        existing->layoutChildren();
}

AlignedChildren::AlignedChildren(QWidget *container, int inset)
    : QObject(container)
    , m_container(container)
    , m_inset(inset)
{
    container->installEventFilter(this);
    // The helper is itself among the container's children; watchChild skips it and every
    // non-widget.
    for (QObject *child : container->children())
        watchChild(child);
    layoutChildren();
}

bool AlignedChildren::isOwnChild(const QObject *object) const
{
    // m_container is a QPointer and reads as null once the container is gone. A watched widget
    // that was moved elsewhere fails the parent check.
    return object->isWidgetType() && m_container
        && static_cast<const QWidget *>(object)->parentWidget() == m_container;
}

void AlignedChildren::watchChild(QObject *child)
{
    if (child != this && child->isWidgetType())
        child->installEventFilter(this);
}

bool AlignedChildren::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container) {
        switch (event->type()) {
        case QEvent::ChildAdded:
            watchChild(static_cast<QChildEvent *>(event)->child());
            layoutChildren();
            break;
        case QEvent::ChildRemoved:
            // The child may be half destroyed: touch only its QObject part.
            static_cast<QChildEvent *>(event)->child()->removeEventFilter(this);
            layoutChildren();
            break;
        case QEvent::Resize:
        case QEvent::Show:
            layoutChildren();
            break;
        default:
            break;
        }
        // Returning false lets every event still reach the container and the child.
        return false;
    }

    if (!isOwnChild(watched)) {
        // Moved to another parent: that parent's layout takes over.
        if (event->type() == QEvent::ParentChange)
            watched->removeEventFilter(this);
        return false;
    }

    const auto *child = static_cast<QWidget *>(watched);
    switch (event->type()) {
    // Hidden children take no room, so showing or hiding one moves its neighbours.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange:
        layoutChildren();
        break;
    case QEvent::DynamicPropertyChange:
        if (static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "align")
            layoutChildren();
        break;
    case QEvent::Resize:
    case QEvent::Move:
        // Someone else moved an aligned child: put it back in its place.
        if (!m_laying && alignOf(child) != Align::None)
            layoutChildren();
        break;
    default:
        break;
    }
    return false;
}

void AlignedChildren::layoutChildren()
{
    if (!m_container || m_laying)
        return;
    m_laying = true;

    // Example: a 200x100 container with inset 2 starts with left 2, top 2, width 196 and height
    // 96.
    QRect rest = m_container->rect().adjusted(m_inset, m_inset, -m_inset, -m_inset);
    QList<QWidget *> aligned;
    for (QObject *object : m_container->children()) {
        if (!object->isWidgetType())
            continue;
        auto *child = static_cast<QWidget *>(object);
        // Top-level windows and children hidden within the container are skipped. So are children
        // with no recognised "align"; they keep their geometry.
        if (child->isWindow() || !child->isVisibleTo(m_container) || alignOf(child) == Align::None)
            continue;
        aligned.append(child);
    }

    static constexpr std::array order{Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client};
    for (Align kind : order) {
        // Within one kind, children go in the container's child order.
        for (QWidget *child : std::as_const(aligned)) {
            if (alignOf(child) != kind)
                continue;
            // Earlier children may have used up more than the room left. Width and height are then
            // clamped to zero, not made negative.
            const int width = qMax(0, rest.width());
            const int height = qMax(0, rest.height());
            switch (kind) {
            // Example: a 20-pixel-high top child in the 196x96 rectangle goes to (2,2,196,20), and
            // the rest then starts at y 22.
            case Align::Top: {
                const int h = child->height();
                child->setGeometry(rest.left(), rest.top(), width, h);
                rest.setTop(rest.top() + h);
                break;
            }
            // A bottom child keeps its height and sits against the rest's bottom edge. With the
            // rest from y 22 and 76 high, a 10-high child goes to y 88.
            case Align::Bottom: {
                const int h = child->height();
                child->setGeometry(rest.left(), rest.top() + height - h, width, h);
                rest.setBottom(rest.bottom() - h);
                break;
            }
            case Align::Left: {
                const int w = child->width();
                child->setGeometry(rest.left(), rest.top(), w, height);
                rest.setLeft(rest.left() + w);
                break;
            }
            case Align::Right: {
                const int w = child->width();
                child->setGeometry(rest.left() + width - w, rest.top(), w, height);
                rest.setRight(rest.right() - w);
                break;
            }
            // The rest is not reduced here, so each client child gets the same whole remaining
            // rectangle.
            case Align::Client:
                child->setGeometry(rest.left(), rest.top(), width, height);
                break;
            case Align::None:
                break;
            }
        }
    }

    // Cleared only after every setGeometry, because those calls send Resize and Move events back
    // to eventFilter.
    m_laying = false;
}

} // namespace velistra::ui
