#pragma once

#include <QColor>
#include <QLineEdit>

namespace velistra::ui {

// Flat single-line edit box: colorFlat inside a one-pixel colorBorder frame
// at rest; white while it has the focus, or while the pointer is over it and
// the focus is on a control that is no FlatEdit. Its height follows its font
// (text height + 6). Receiving the focus other than by a mouse press on
// itself selects the whole text.
class FlatEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor colorFlat READ colorFlat WRITE setColorFlat)
    Q_PROPERTY(QColor colorBorder READ colorBorder WRITE setColorBorder)
    Q_PROPERTY(bool parentColor READ parentColor WRITE setParentColor)

public:
    explicit FlatEdit(QWidget *parent = nullptr);

    QColor colorFlat() const { return m_colorFlat; }
    void setColorFlat(const QColor &color);
    QColor colorBorder() const { return m_colorBorder; }
    void setColorBorder(const QColor &color);
    // While set, the active (focused/hovered) background is the parent's
    // colour instead of white.
    bool parentColor() const { return m_parentColor; }
    void setParentColor(bool on);

    // The background it shows now.
    QColor currentBackground() const;

signals:
    // Every key press, auto-repeats included, before the box handles it.
    // `key` is the Windows virtual-key code; a handler that sets it to 0
    // keeps the key from the box.
    void keyDown(quint16 &key, Qt::KeyboardModifiers shift);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitHeightToFont();
    void updateColors();

    QColor m_colorFlat{Qt::white};
    QColor m_colorBorder{0xA0, 0x96, 0x83};
    bool m_parentColor = false;
    bool m_hover = false;
};

} // namespace velistra::ui
