#pragma once

#include <QColor>
#include <QPlainTextEdit>

namespace velistra::ui {

// Flat read-only memo: colorFlat at rest, white while focused or under the
// pointer; a one-pixel border; vertical scroll bar always shown, no
// horizontal one, long lines wrap at the right edge. The text can be
// scrolled and selected, never changed by the user. Its glyphs are drawn on
// whole pixels, so a character looks the same wherever it stands. Copied,
// dragged or selected, it gives away plain text.
class FlatMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor colorFlat READ colorFlat WRITE setColorFlat)
    Q_PROPERTY(QColor colorBorder READ colorBorder WRITE setColorBorder)

public:
    explicit FlatMemo(QWidget *parent = nullptr);

    QColor colorFlat() const { return m_colorFlat; }
    void setColorFlat(const QColor &color);
    QColor colorBorder() const { return m_colorBorder; }
    void setColorBorder(const QColor &color);

    // Keeps keyboard scrolling and selection, which the base class drops
    // when made read-only.
    void setReadOnly(bool readOnly);

    QColor currentBackground() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void updateColors();
    void hideLaidOutGlyphs();
    void drawGlyphsOnWholePixels(const QRect &area);

    QColor m_colorFlat{0xFF, 0xFB, 0xF0};
    QColor m_colorBorder{0xA0, 0x96, 0x83};
    bool m_hover = false;
    bool m_hidingGlyphs = false;
};

} // namespace velistra::ui
