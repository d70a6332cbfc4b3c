#pragma once

#include <QWidget>

class QEventLoop;

namespace velistra::ui {

// Base of the program's top-level windows. Lays out its aligned children
// (inset 0), can be shown modally, and closes the way the program expects:
// during a modal display a close only ends the display with mrCancel; a
// close of the application's main window ends the application.
class Form : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int modalResult READ modalResult WRITE setModalResult)

public:
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Shows the window, blocks input to the program's other windows and
    // dispatches messages until modalResult() is set (or the application is
    // terminated, which gives mrCancel); then hides the window, re-activates
    // the window that was active before and returns the result.
    int showModal();
    bool isShownModally() const { return m_modalLoop != nullptr; }

    int modalResult() const { return m_modalResult; }
    void setModalResult(int result);

    // Creates the window-system window while the form stays hidden.
    void createWindowHandle();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // What a close does; true when the window is to be hidden.
    bool closeRequested();
    void focusFirstTabStop();

    int m_modalResult = mrNone;
    QEventLoop *m_modalLoop = nullptr;
};

} // namespace velistra::ui
