#include "app/Startup.h"

#include "app/SearchForm2.h"
#include "app/SplashForm.h"
#include "data/DM.h"
#include "platform/db/DatabaseRuntime.h"
#include "platform/ui/Application.h"

#include <exception>

namespace velistra::app {

Startup::Startup(ui::Application &application)
    : m_application(application)
{
}

Startup::~Startup() = default;

int Startup::runProgram(int &argc, char **argv)
{
    std::unique_ptr<ui::Application> application;
    try {
        application = std::make_unique<ui::Application>(argc, argv);
    } catch (...) {
        return ui::Application::handleFatalException(std::current_exception());
    }
    Startup startup(*application);
    return startup.exec();
}

int Startup::exec()
{
    int exitCode = 0;
    try {
        startDatabaseRuntime();
        createDataModule();
        createSplash();
        showSplash();
        createMainForm();
        freeSplash();
        runMessageLoop();
    } catch (...) {
        exitCode = ui::Application::handleFatalException(std::current_exception());
    }
    shutDown();
    return exitCode;
}

void Startup::startDatabaseRuntime()
{
    m_databaseRuntime = std::make_unique<db::DatabaseRuntime>();
}

void Startup::createDataModule()
{
    // A component that fails to open reports to the default handler (the
    // application installed it) and the module is built all the same.
    m_application.createForm(DataModule1);
}

void Startup::createSplash()
{
    frmSplash = m_application.createOwned<TfrmSplash>();
}

void Startup::showSplash()
{
    frmSplash->showModal(); // how it was closed does not matter
}

void Startup::createMainForm()
{
    m_application.createForm(frmMain);
}

void Startup::freeSplash()
{
    delete frmSplash;
    frmSplash = nullptr;
}

void Startup::runMessageLoop()
{
    m_application.run();
}

void Startup::shutDown() noexcept
{
    // Windows first, then the data module, whose queries close before its
    // connection; the runtime goes only after every database object.
    m_application.freeComponents();
    DataModule1 = nullptr;
    frmMain = nullptr;
    frmSplash = nullptr;
    m_databaseRuntime.reset();
}

} // namespace velistra::app
