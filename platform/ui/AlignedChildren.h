#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velistra::ui {

// Lays out a container's children by their dynamic property "align"
// ("alTop", "alBottom", "alLeft", "alRight", "alClient"; anything else, or
// none, leaves the child where it is). Order: top, bottom, left, right,
// client, each kind in child order; every client child gets the whole rest.
// Hidden children take no room. The rectangle starts `inset` pixels inside
// the container's edges.
class AlignedChildren : public QObject
{
    Q_OBJECT

public:
    // Keeps the container's aligned children laid out from now on. Calling
    // it again for the same container only changes the inset.
    static void attach(QWidget *container, int inset);

    // Lays the container's children out at once (no-op if not attached).
    static void relayout(QWidget *container);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AlignedChildren(QWidget *container, int inset);

    void watchChild(QObject *child);
    void layoutChildren();
    bool isOwnChild(const QObject *object) const;

    QPointer<QWidget> m_container;
    int m_inset = 0;
    bool m_laying = false;
};

} // namespace velistra::ui
