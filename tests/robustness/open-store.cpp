// open-store <folder> [--search]
//     Opens the terminology store in a folder that holds ADR.mdb and prints
//     every failure it reports ("error: <message>"); with --search it also
//     searches and moves through the rows found. Exits 0 whatever the file
//     holds; any other ending (a signal, a sanitizer's exit code, a time-out)
//     is a fault of the store.
//
// open-store --serve <time limit in ms> [<folder with a sound ADR.mdb>]
//     Reads folders from standard input, one a line, and opens each (with
//     the searches) in a forked process, its output going to <folder>.out
//     and <folder>.err. Prints one line per folder when it is done:
//     "<folder>\texit <code>", "<folder>\tsignal <n>", "<folder>\ttimeout"
//     (the process is killed when one folder outlasts the time limit), or
//     "<folder>\tin a batch: <how>" (see below).
//     Forking from one started process spares each copy the start-up of a
//     program; a forked process opens a batch of folders one after another,
//     which spares most of a fork's cost too (under a sanitizer, the pages it
//     must copy). The batch's process says when each folder is done, so a
//     process that ends badly is pinned on the folder it was at: that folder
//     is opened again alone, and if alone it ends well, the batch's ending
//     is its report all the same ("in a batch: ...", with the batch's output).
//     The sound folder, opened once before the first fork, fills the caches
//     that live for the whole program (Qt's, SQLite's), so that what a
//     folder has not given back at its end is what it leaked; only then does
//     a sanitizer build run its (slow) leak check.
//     For the tests of the batches, a folder that also holds a file named
//     abort, abort-after-others (unless first in its process), leak or hang
//     makes its process do that.

#include "support/StoreSession.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Present in sanitizer builds only: the heap in use, and a leak check
// that can be repeated (non-zero when it found leaks).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

// Folders opened by one forked process.
constexpr std::size_t batchSize = 16;
// LeakSanitizer's own exit code for leaks.
constexpr int leaksFound = 23;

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

bool holds(const std::string &folder, const char *name)
{
    return ::access((folder + '/' + name).c_str(), F_OK) == 0;
}

__attribute__((noinline)) void leak()
{
    char *volatile lost = static_cast<char *>(std::malloc(64));
    lost[0] = 1;
}

// Faults to order, for the tests of the batches: a folder that holds a file
// of one of these names makes the process end badly there.
void faultOnRequest(const std::string &folder, bool firstInProcess)
{
    if (holds(folder, "abort") || (holds(folder, "abort-after-others") && !firstInProcess))
        std::abort();
    if (holds(folder, "leak"))
        leak();
    while (holds(folder, "hang"))
        ::pause();
}

int openFolder(const std::string &folder, bool firstInProcess)
{
    if (!redirect(folder + ".out", STDOUT_FILENO) || !redirect(folder + ".err", STDERR_FILENO))
        _exit(4);
    const size_t before = __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
    faultOnRequest(folder, firstInProcess);
    const int code = robustness::openStoreAndSearch(QString::fromLocal8Bit(folder.c_str()), true);
    std::fflush(nullptr);
    if (__lsan_do_recoverable_leak_check && __sanitizer_get_current_allocated_bytes
        && __sanitizer_get_current_allocated_bytes() > before && __lsan_do_recoverable_leak_check() != 0)
        _exit(leaksFound); // the report is in this folder's .err
    return code;
}

// Writes each folder's exit code to progress, a line each, as it is done.
[[noreturn]] void runBatch(const std::vector<std::string> &folders, int progress)
{
    for (const std::string &folder : folders) {
        const std::string line = std::to_string(openFolder(folder, &folder == &folders.front())) + '\n';
        if (::write(progress, line.data(), line.size()) != ssize_t(line.size()))
            _exit(5);
    }
    _exit(0);
}

// How a batch went: the exit codes of the folders done, in order, and how
// its process ended when that was before the last folder was done.
struct BatchEnding
{
    std::vector<int> codes;
    std::string how; // empty when every folder is done
};

std::string howItEnded(int status)
{
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

BatchEnding forkBatch(const std::vector<std::string> &folders, long long timeLimitMs)
{
    BatchEnding ending;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ending.how = std::string("no pipe: ") + std::strerror(errno);
        return ending;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        runBatch(folders, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        ending.how = std::string("fork failed: ") + std::strerror(errno);
        return ending;
    }

    // A folder's time runs from the end of the one before it.
    long long started = nowMs();
    bool timedOut = false;
    std::string pending;
    for (;;) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled > 0) {
            char buffer[256];
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break; // the process has closed its end: it is gone
            pending.append(buffer, std::size_t(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                ending.codes.push_back(std::atoi(pending.substr(0, end).c_str()));
                started = nowMs();
            }
        }
        if (nowMs() - started > timeLimitMs) {
            ::kill(child, SIGKILL);
            timedOut = true;
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        ending.how = "timeout";
    else if (ending.codes.size() < folders.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ending.how = howItEnded(status);
    return ending;
}

void report(const std::string &folder, const std::string &how)
{
    std::printf("%s\t%s\n", folder.c_str(), how.c_str());
    std::fflush(stdout);
}

void renameOutput(const std::string &from, const std::string &to)
{
    for (const char *suffix : {".out", ".err"})
        std::rename((from + suffix).c_str(), (to + suffix).c_str());
}

// Opens a folder again alone, after a batch's process ended badly at it.
void reportAlone(const std::string &folder, const std::string &howInBatch, long long timeLimitMs)
{
    renameOutput(folder, folder + ".batch");
    const BatchEnding alone = forkBatch({folder}, timeLimitMs);
    if (!alone.how.empty()) {
        report(folder, alone.how);
        return;
    }
    // Only after other folders in the same process: still a fault, and
    // the batch's output tells of it.
    renameOutput(folder + ".batch", folder);
    report(folder, "in a batch: " + howInBatch);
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
    std::deque<std::string> waiting;
    for (std::string folder; std::getline(std::cin, folder);) {
        if (!folder.empty())
            waiting.push_back(folder);
    }
    while (!waiting.empty()) {
        const std::size_t size = std::min(batchSize, waiting.size());
        const std::vector<std::string> batch(waiting.begin(), waiting.begin() + std::ptrdiff_t(size));
        waiting.erase(waiting.begin(), waiting.begin() + std::ptrdiff_t(size));
        const BatchEnding ending = forkBatch(batch, timeLimitMs);
        for (std::size_t i = 0; i < ending.codes.size(); ++i)
            report(batch[i], "exit " + std::to_string(ending.codes[i]));
        if (ending.how.empty())
            continue;
        const std::size_t stopped = ending.codes.size();
        if (stopped == batch.size()) {
            // Every folder done, then a bad ending: the last one's.
            report(batch.back(), ending.how);
            continue;
        }
        if (batch.size() == 1)
            report(batch[stopped], ending.how);
        else
            reportAlone(batch[stopped], ending.how, timeLimitMs);
        waiting.insert(waiting.begin(), batch.begin() + std::ptrdiff_t(stopped) + 1, batch.end());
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
