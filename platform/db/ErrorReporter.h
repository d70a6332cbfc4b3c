#pragma once

#include <exception>
#include <functional>

namespace velistra::db {

// Takes a failure that has no caller to go to, such as a component failing
// to open while a data module is created. The application installs its
// default handler here.
using ErrorReporter = std::function<void(std::exception_ptr)>;

void setDefaultErrorReporter(ErrorReporter reporter);
// The installed reporter; without one, failures are written as warnings.
ErrorReporter defaultErrorReporter();

} // namespace velistra::db
