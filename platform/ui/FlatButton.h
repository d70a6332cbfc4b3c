#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velistra::ui {

// Flat push button. Never reached with Tab; a left press gives it the focus.
// clicked() comes when a left press ends over it, or when Space is released
// while it has the focus; Enter does nothing. Looks: its colour inside a
// border at rest, the hover colour inside a raised frame under the pointer,
// the down colour inside a sunken frame (caption one pixel right and down)
// while pressed. With transparentAlways the face is never filled.
class FlatButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(int numGlyphs READ numGlyphs WRITE setNumGlyphs)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool parentColor READ parentColor WRITE setParentColor)
    Q_PROPERTY(QColor colorBorder READ colorBorder WRITE setColorBorder)
    Q_PROPERTY(QColor colorFocused READ colorFocused WRITE setColorFocused)
    Q_PROPERTY(QColor colorDown READ colorDown WRITE setColorDown)
    Q_PROPERTY(QColor colorHighLight READ colorHighLight WRITE setColorHighLight)
    Q_PROPERTY(QColor colorShadow READ colorShadow WRITE setColorShadow)
    Q_PROPERTY(bool transparentAlways READ transparentAlways WRITE setTransparentAlways)

public:
    explicit FlatButton(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // Cells side by side: the first is drawn while enabled, the second (if
    // any) while disabled. The bottom-left pixel's colour is transparent.
    QPixmap glyph() const { return m_glyph; }
    void setGlyph(const QPixmap &glyph);
    int numGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int count);

    QColor color() const;
    void setColor(const QColor &color);
    bool parentColor() const { return m_parentColor; }
    void setParentColor(bool on);

    QColor colorBorder() const { return m_colorBorder; }
    void setColorBorder(const QColor &color);
    QColor colorFocused() const { return m_colorFocused; }
    void setColorFocused(const QColor &color);
    QColor colorDown() const { return m_colorDown; }
    void setColorDown(const QColor &color);
    QColor colorHighLight() const { return m_colorHighLight; }
    void setColorHighLight(const QColor &color);
    QColor colorShadow() const { return m_colorShadow; }
    void setColorShadow(const QColor &color);

    bool transparentAlways() const { return m_transparentAlways; }
    void setTransparentAlways(bool on);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Look { Rest, Hover, Down };
    Look look() const;
    QPixmap glyphCell() const;
    void setHover(bool on);

    QString m_caption;
    QPixmap m_glyph;
    int m_numGlyphs = 1;
    QColor m_color;
    bool m_parentColor = true;
    QColor m_colorBorder{0xA0, 0x96, 0x83};
    QColor m_colorFocused{0xEB, 0xEA, 0xE1};
    QColor m_colorDown{0xD9, 0xD6, 0xC5};
    QColor m_colorHighLight{Qt::white};
    QColor m_colorShadow{Qt::black};
    bool m_transparentAlways = false;

    bool m_hover = false;
    bool m_mouseDown = false;   // left button pressed on the button
    bool m_pointerInside = false;
    bool m_spaceDown = false;
};

} // namespace velistra::ui
