#pragma once

#include <QLabel>
#include <QStringList>

namespace velistra::ui {

// Static text. With autoSize (the default) it takes the size of its text
// whenever the text or the font changes. Unless transparent, it fills its
// background with its parent's colour.
//
// lineHeight, when above 0, sets the pitch of the text's lines in pixels in
// place of the font's own line spacing: a layout drawn for a face whose lines
// are exactly as high as its characters keeps its height with a substitute
// face that asks for more room between lines.
class Label : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(int lineHeight READ lineHeight WRITE setLineHeight)

public:
    explicit Label(QWidget *parent = nullptr);

    // Hides QLabel::setText so that the label can follow its text.
    void setText(const QString &text);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);

    int lineHeight() const { return m_lineHeight; }
    void setLineHeight(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool hasOwnPitch() const { return m_lineHeight > 0 && !wordWrap(); }
    QStringList lines() const;
    QSize pitchedTextSize() const;
    void paintPitchedLines(QPainter &painter) const;
    void fitToText();

    bool m_autoSize = true;
    bool m_transparent = false;
    int m_lineHeight = 0;
};

} // namespace velistra::ui
