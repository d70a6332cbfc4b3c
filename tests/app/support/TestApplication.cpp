#include "TestApplication.h"

namespace velistra::testing {

std::unique_ptr<ui::Application> makeApplication()
{
    // The application keeps references to both for its whole life.
    static int argc = 1;
    static char name[] = "velistra-test";
    static char *argv[] = {name, nullptr};
    return std::make_unique<ui::Application>(argc, argv);
}

} // namespace velistra::testing
