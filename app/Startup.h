#pragma once

#include <memory>

namespace velistra::db {
class DatabaseRuntime;
} // namespace velistra::db

namespace velistra::ui {
class Application;
} // namespace velistra::ui

namespace velistra::app {

// The program from its application object to its exit code, in a fixed
// order: database runtime, DataModule1, the splash window shown modally,
// frmMain (the main window, still hidden), the splash window freed, the
// message loop, shutdown. An exception that escapes a step ends start-up
// in the outermost handler (exit code 1); what a step reports through the
// default handler itself lets start-up go on.
class Startup
{
public:
    explicit Startup(ui::Application &application);
    virtual ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // Runs the steps after the application object and shuts down; returns
    // the exit code, 0 after the main window closed, 1 after a failed step.
    int exec();

    // The whole program: the application object, then exec().
    static int runProgram(int &argc, char **argv);

protected:
    // The steps, in order. Tests override them to watch or to fail one.
    virtual void startDatabaseRuntime();
    virtual void createDataModule();
    virtual void createSplash();
    virtual void showSplash();
    virtual void createMainForm();
    virtual void freeSplash();
    virtual void runMessageLoop();
    // Frees what the application still owns, last-created first, and then
    // stops the database runtime.
    virtual void shutDown() noexcept;

    ui::Application &application() const { return m_application; }

private:
    ui::Application &m_application;
    std::unique_ptr<db::DatabaseRuntime> m_databaseRuntime;
};

} // namespace velistra::app
