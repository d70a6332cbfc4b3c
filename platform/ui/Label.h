#pragma once

#include <QLabel>

namespace velistra::ui {

// Static text. With autoSize (the default) it takes the size of its text
// whenever the text or the font changes. Unless transparent, it fills its
// background with its parent's colour.
class Label : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)

public:
    explicit Label(QWidget *parent = nullptr);

    // Hides QLabel::setText so that the label can follow its text.
    void setText(const QString &text);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToText();

    bool m_autoSize = true;
    bool m_transparent = false;
};

} // namespace velistra::ui
