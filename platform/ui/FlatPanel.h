#pragma once

#include <QColor>
#include <QWidget>

namespace velistra::ui {

// Flat container: its colour (or the parent's background where transparent)
// inside a one-pixel frame, highlight on the top and left edges, shadow on
// the bottom and right. Children aligned to it lie inside that frame.
class FlatPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool parentColor READ parentColor WRITE setParentColor)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(QColor colorHighLight READ colorHighLight WRITE setColorHighLight)
    Q_PROPERTY(QColor colorShadow READ colorShadow WRITE setColorShadow)

public:
    explicit FlatPanel(QWidget *parent = nullptr);

    // The colour in effect: the parent's while parentColor is set.
    QColor color() const;
    // Setting a colour of its own ends taking over the parent's.
    void setColor(const QColor &color);

    bool parentColor() const { return m_parentColor; }
    void setParentColor(bool on);

    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);

    QColor colorHighLight() const { return m_colorHighLight; }
    void setColorHighLight(const QColor &color);

    QColor colorShadow() const { return m_colorShadow; }
    void setColorShadow(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_parentColor = false;
    bool m_transparent = false;
    QColor m_colorHighLight{0xA0, 0x96, 0x83};
    QColor m_colorShadow{0xA0, 0x96, 0x83};
};

} // namespace velistra::ui
