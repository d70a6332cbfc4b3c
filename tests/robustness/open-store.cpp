// open-store <folder> [--search]
//     Opens the terminology store in a folder that holds ADR.mdb and prints
//     every failure it reports ("error: <message>"); with --search it also
//     searches and moves through the rows found. Exits 0 whatever the file
//     holds; any other ending (a signal, a sanitizer's exit code, a time-out)
//     is a fault of the store.
//
// open-store --serve <time limit in ms> [<folder with a sound ADR.mdb>]
//     Reads folders from standard input, one a line, and opens each (with
//     the searches) in a forked process of its own, its output going to
//     <folder>.out and <folder>.err. Prints one line per folder when its
//     process has ended: "<folder>\texit <code>", "<folder>\tsignal <n>" or
//     "<folder>\ttimeout" (the process is killed at the time limit). Forking
//     from one started process spares each copy the start-up of a program.
//     The sound folder, opened once before the first fork, fills the caches
//     that live for the whole program (Qt's, SQLite's), so that what a child
//     has not given back at its end is what it leaked; only then does a
//     sanitizer build run its (slow) leak check.

#include "support/StoreSession.h"

#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Present in sanitizer builds only: the heap in use, and a leak check
// before the child's _exit().
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

long long nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool redirect(const std::string &path, int target)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool done = ::dup2(fd, target) >= 0;
    ::close(fd);
    return done;
}

[[noreturn]] void runChild(const std::string &folder)
{
    if (!redirect(folder + ".out", STDOUT_FILENO) || !redirect(folder + ".err", STDERR_FILENO))
        _exit(4);
    const size_t before = __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
    const int code = robustness::openStoreAndSearch(QString::fromLocal8Bit(folder.c_str()), true);
    std::fflush(nullptr);
    if (__lsan_do_leak_check && __sanitizer_get_current_allocated_bytes
        && __sanitizer_get_current_allocated_bytes() > before)
        __lsan_do_leak_check();
    _exit(code);
}

// Opens a sound store once, its output dropped, before any child is forked.
void warmUp(const std::string &folder)
{
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (saved < 0 || !redirect("/dev/null", STDOUT_FILENO))
        return;
    robustness::openStoreAndSearch(QString::fromLocal8Bit(folder.c_str()), true);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}

int serve(long long timeLimitMs, const char *soundFolder)
{
    if (soundFolder)
        warmUp(soundFolder);
    std::string folder;
    while (std::getline(std::cin, folder)) {
        if (folder.empty())
            continue;
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::printf("%s\tfork failed: %s\n", folder.c_str(), std::strerror(errno));
            continue;
        }
        if (child == 0)
            runChild(folder);

        const long long started = nowMs();
        int status = 0;
        bool timedOut = false;
        for (;;) {
            const pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child)
                break;
            if (ended < 0 && errno != EINTR) {
                status = -1;
                break;
            }
            if (nowMs() - started > timeLimitMs) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                timedOut = true;
                break;
            }
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
        if (timedOut)
            std::printf("%s\ttimeout\n", folder.c_str());
        else if (status >= 0 && WIFSIGNALED(status))
            std::printf("%s\tsignal %d\n", folder.c_str(), WTERMSIG(status));
        else
            std::printf("%s\texit %d\n", folder.c_str(), status >= 0 ? WEXITSTATUS(status) : -1);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--serve") == 0)
        return serve(std::atoll(argv[2]), argc == 4 ? argv[3] : nullptr);
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--search") != 0)) {
        std::fprintf(stderr, "usage: open-store <folder> [--search]\n       open-store --serve <time limit in ms> [<sound folder>]\n");
        return 2;
    }
    return robustness::openStoreAndSearch(QString::fromLocal8Bit(argv[1]), argc == 3);
}
