#pragma once

#include "platform/ui/Form.h"

class QLabel;

namespace velistra::ui {
class FlatButton;
class Label;
} // namespace velistra::ui

// The first window of a run: the preface over a picture, borderless, with
// one button that closes it. Its layout is SplashForm.ui.
class TfrmSplash : public velistra::ui::Form
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    ~TfrmSplash() override;

    QLabel *Image1 = nullptr;
    velistra::ui::FlatButton *fbtnEnter = nullptr;
    velistra::ui::Label *Label1 = nullptr;

public slots:
    void fbtnEnterClick();
    void FormCreate();
};

extern TfrmSplash *frmSplash;
