/*
 * Sends every message box through one function-local static presenter. When it holds a callable,
 * that callable receives the request. Otherwise a real application-modal QMessageBox with one OK
 * button is run with exec().
 */
#include "platform/ui/MessageBoxes.h"

#include <QApplication>

namespace velistra::ui {

namespace {

MessageBoxes::Presenter &presenter()
{
    static MessageBoxes::Presenter current;
    return current;
}

void showRealBox(const MessageBoxRequest &request)
{
    // An owned box gets whichever window is active as its parent, which may be none.
    QWidget *owner = request.hasOwner ? QApplication::activeWindow() : nullptr;
    QMessageBox box(request.icon, request.caption, request.text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void MessageBoxes::show(const MessageBoxRequest &request)
{
    if (presenter())
        presenter()(request);
    else
        showRealBox(request);
}

void MessageBoxes::setPresenter(Presenter replacement)
{
    presenter() = std::move(replacement);
}

} // namespace velistra::ui
