#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velistra::ui {

// Flat radio button, its dot left of its caption. Checking one unchecks the
// other FlatRadioButtons of the same parent with the same groupIndex. A tab
// stop exactly while checked. No key checks or clicks it; the arrow keys move
// the focus among the parent's focusable controls in tab order, wrapping.
// A left click raises clicked() and then, if it was unchecked, checks it,
// which raises clicked() once more.
class FlatRadioButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)
    Q_PROPERTY(int groupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool parentColor READ parentColor WRITE setParentColor)
    Q_PROPERTY(QColor colorFocused READ colorFocused WRITE setColorFocused)
    Q_PROPERTY(QColor colorDown READ colorDown WRITE setColorDown)
    Q_PROPERTY(QColor colorDot READ colorDot WRITE setColorDot)
    Q_PROPERTY(QColor colorBorder READ colorBorder WRITE setColorBorder)

public:
    explicit FlatRadioButton(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    bool isChecked() const { return m_checked; }
    // true on an unchecked button: becomes a tab stop, is marked checked,
    // unchecks its group (silently), then raises clicked(). false: unmarks
    // it silently. The value it already has: nothing.
    void setChecked(bool checked);

    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int index);

    QColor color() const;
    void setColor(const QColor &color);
    bool parentColor() const { return m_parentColor; }
    void setParentColor(bool on);

    QColor colorFocused() const { return m_colorFocused; }
    void setColorFocused(const QColor &color);
    QColor colorDown() const { return m_colorDown; }
    void setColorDown(const QColor &color);
    QColor colorDot() const { return m_colorDot; }
    void setColorDot(const QColor &color);
    QColor colorBorder() const { return m_colorBorder; }
    void setColorBorder(const QColor &color);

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
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void uncheckSilently();
    void applyFocusPolicy();
    void moveFocusAmongSiblings(bool forward);

    QString m_caption;
    bool m_checked = false;
    int m_groupIndex = 0;
    QColor m_color;
    bool m_parentColor = true;
    QColor m_colorFocused{Qt::white};
    QColor m_colorDown{0xD9, 0xD6, 0xC5};
    QColor m_colorDot{Qt::black};
    QColor m_colorBorder{0xA0, 0x96, 0x83};

    bool m_polished = false;
    bool m_hover = false;
    bool m_mouseDown = false;
    bool m_pointerInside = false;
};

} // namespace velistra::ui
