/*
 * Keeps one process-wide reporter in a function-local static. When none is installed (an empty
 * std::function), the fallback writes the failure's message with qWarning().
 */
#include "platform/db/ErrorReporter.h"

#include "platform/core/Exception.h"

#include <QDebug>

namespace velistra::db {

namespace {

ErrorReporter &installedReporter()
{
    static ErrorReporter reporter;
    return reporter;
}

void warn(std::exception_ptr error)
{
    qWarning().noquote() << messageOf(error);
}

} // namespace

void setDefaultErrorReporter(ErrorReporter reporter)
{
    // Installing an empty function brings the warning fallback back.
    installedReporter() = std::move(reporter);
}

ErrorReporter defaultErrorReporter()
{
    if (installedReporter())
        return installedReporter();
    return warn;
}

} // namespace velistra::db
