#pragma once

namespace velistra::db {

// Brings the database engine up before the first connection and down after
// the last. One instance lives in main() around everything that touches a
// database; nested instances are allowed, only the outermost one acts.
class DatabaseRuntime
{
public:
    DatabaseRuntime();  // raises EDatabaseError if the engine cannot start
    ~DatabaseRuntime();
    DatabaseRuntime(const DatabaseRuntime &) = delete;
    DatabaseRuntime &operator=(const DatabaseRuntime &) = delete;

    static bool isRunning();
};

} // namespace velistra::db
