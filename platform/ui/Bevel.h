#pragma once

#include <QString>
#include <QWidget>

namespace velistra::ui {

// Etched line or box. shape: "bsTopLine" (a line along the top edge) or
// "bsBox" (a frame along the edges); style: "bsLowered" (the default) or
// "bsRaised". Takes neither the focus nor the mouse.
class Bevel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString shape READ shape WRITE setShape)
    Q_PROPERTY(QString style READ style WRITE setStyle)

public:
    explicit Bevel(QWidget *parent = nullptr);

    QString shape() const { return m_shape; }
    void setShape(const QString &shape);

    // Hides QWidget::style(): this is the bevel's style name.
    QString style() const { return m_style; }
    void setStyle(const QString &style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_shape = QStringLiteral("bsBox");
    QString m_style = QStringLiteral("bsLowered");
};

} // namespace velistra::ui
