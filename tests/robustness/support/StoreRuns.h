#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace robustness {

// How one run of the open-store helper ended.
struct StoreRun
{
    QString name;
    bool timedOut = false;
    bool crashed = false; // ended by a signal
    int exitCode = 0;
    QStringList messages; // what the store reported, in order
    QString output;       // all of standard output
    QString errors;       // all of standard error

    bool sanitizerReport() const;
    bool clean() const { return !timedOut && !crashed && exitCode == 0 && !sanitizerReport(); }
    // The run's searches all ran to their end (it printed the mark).
    bool searched() const;
    QString summary() const;
};

struct StoreJob
{
    QString name;
    QString folder;
};

// Runs `open-store <folder> --search` for every job, each in a process of its
// own, several at a time, killing any that outlasts the time limit.
QList<StoreRun> runStores(const QString &program, const QList<StoreJob> &jobs, int timeLimitMs, int parallel);

// The same through `open-store --serve`: a few started helpers fork
// processes that each run a batch of jobs, so that a job pays neither for
// starting a program nor for a fork. A process that ends badly is pinned on
// the job it was at, which is run again alone to tell its own fault from
// one that only comes after other jobs (a crash all the same). Each
// job's output is left next to its folder (<folder>.out, <folder>.err). The
// sound folder holds an undamaged ADR.mdb that each helper opens first.
QList<StoreRun> serveStores(const QString &program, const QList<StoreJob> &jobs, int timeLimitMs, int servers,
                            const QString &soundFolder);

} // namespace robustness
