#pragma once

#include <QWidget>

namespace velistra::ui {

// Plain container without bevels: the window colour of its palette, children
// aligned to its full area.
class Panel : public QWidget
{
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velistra::ui
