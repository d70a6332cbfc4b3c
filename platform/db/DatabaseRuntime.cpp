/*
 * Counts live DatabaseRuntime objects in one file-level counter. The SQLite library is started
 * when the first one is made and shut down when the last one goes.
 */
#include "platform/db/DatabaseRuntime.h"

#include "platform/core/Exception.h"

#include <sqlite3.h>

namespace velistra::db {

namespace {
int runtimeCount = 0;
}

DatabaseRuntime::DatabaseRuntime()
{
    // If sqlite3_initialize() fails, the constructor throws before the count is raised. No
    // destructor runs for that object, so the count stays balanced.
    if (runtimeCount == 0) {
        const int rc = sqlite3_initialize();
        if (rc != SQLITE_OK) {
            throw EDatabaseError(
                QStringLiteral("The database engine cannot start: %1.").arg(QString::fromUtf8(sqlite3_errstr(rc))));
        }
    }
    ++runtimeCount;
}

DatabaseRuntime::~DatabaseRuntime()
{
    if (--runtimeCount == 0)
        sqlite3_shutdown();
}

bool DatabaseRuntime::isRunning()
{
    return runtimeCount > 0;
}

} // namespace velistra::db
