#include "app/About.h"

#include "platform/ui/Application.h"
#include "platform/ui/Bevel.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"

#include "ui_About.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

using velistra::ui::Application;

TfrmAbout::TfrmAbout(QWidget *parent)
    : Form(parent)
{
    // Fixed dialog frame whose title bar holds only the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    Ui::TfrmAbout layout;
    layout.setupUi(this);
    Panel1 = layout.Panel1;
    Image1 = layout.Image1;
    Panel2 = layout.Panel2;
    Panel3 = layout.Panel3;
    Bevel1 = layout.Bevel1;
    Label1 = layout.Label1;
    Label3 = layout.Label3;
    Label4 = layout.Label4;
    Copyright = layout.Copyright;
    bbtnClose = layout.bbtnClose;

    setFixedSize(405, 226);
    move(249, 130); // screen position, whatever the main window does

    // A close button: the stock close glyph beside its caption, and a press
    // closes the window that holds it. Enter presses it while it has the
    // focus (autoDefault in the layout); Escape presses nothing.
    bbtnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton, nullptr, bbtnClose));
    connect(bbtnClose, &QPushButton::clicked, this, [this] { Application::guarded([this] { close(); }); });
}

TfrmAbout::~TfrmAbout() = default;

void showAboutBox()
{
    Application *application = Application::instance();
    TfrmAbout *box = application ? application->createOwned<TfrmAbout>() : new TfrmAbout;
    const auto free = qScopeGuard([box] { delete box; });
    box->showModal();
}
