#include "app/SplashForm.h"

#include "app/Preface.h"
#include "platform/ui/Application.h"
#include "platform/ui/FlatButton.h"
#include "platform/ui/Label.h"

#include "ui_SplashForm.h"

#include <QGuiApplication>
#include <QScreen>

using velistra::ui::Application;

TfrmSplash *frmSplash = nullptr;

TfrmSplash::TfrmSplash(QWidget *parent)
    : Form(parent)
{
    // A plain pop-up: no frame, no title bar, no system menu.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    Ui::TfrmSplash layout;
    layout.setupUi(this);
    Image1 = layout.Image1;
    fbtnEnter = layout.fbtnEnter;
    Label1 = layout.Label1;

    // Where the window system puts a pop-up: the primary screen's corner.
    const QScreen *screen = QGuiApplication::primaryScreen();
    move(screen ? screen->geometry().topLeft() : QPoint(0, 0));

    // A failing creation handler is reported; the window exists all the same.
    Application::guarded([this] { FormCreate(); });
}

TfrmSplash::~TfrmSplash()
{
    if (frmSplash == this)
        frmSplash = nullptr;
}

void TfrmSplash::FormCreate()
{
    Label1->setText(velistra::app::splashPreface());
}

void TfrmSplash::fbtnEnterClick()
{
    Application::guarded([this] { close(); });
}
