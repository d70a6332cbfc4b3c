#pragma once

#include "platform/ui/Application.h"

#include <memory>

namespace velistra::testing {

// A fresh application object, as the program makes one at start: empty
// ownership list, no main window, terminate flag clear. Tests that need a
// clean one make their own; one exists at a time.
std::unique_ptr<ui::Application> makeApplication();

} // namespace velistra::testing
