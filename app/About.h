#pragma once

#include "platform/ui/Form.h"

class QLabel;
class QPushButton;

namespace velistra::ui {
class Bevel;
class Label;
class Panel;
} // namespace velistra::ui

// The about box: picture, product title, publisher, rights notice, version
// and a close button. Everything it shows comes from its layout (About.ui).
class TfrmAbout : public velistra::ui::Form
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget *parent = nullptr);
    ~TfrmAbout() override;

    velistra::ui::Panel *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    velistra::ui::Panel *Panel2 = nullptr;
    velistra::ui::Panel *Panel3 = nullptr;
    velistra::ui::Bevel *Bevel1 = nullptr;
    velistra::ui::Label *Label1 = nullptr;
    velistra::ui::Label *Label3 = nullptr;
    velistra::ui::Label *Label4 = nullptr;
    velistra::ui::Label *Copyright = nullptr;
    QPushButton *bbtnClose = nullptr;
};

// Builds a fresh about box owned by the application, shows it modally and
// frees it however the display ends. Exceptions pass on to the caller.
void showAboutBox();
