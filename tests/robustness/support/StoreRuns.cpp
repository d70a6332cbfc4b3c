/*
 * Runs the store program on many prepared folders and turns each outcome into a StoreRun, with
 * results in job order. runStores keeps a pool of one-shot "--search" processes and kills any that
 * exceed the time limit. serveStores spreads the folders round-robin over a few "--serve" helpers
 * and parses their tab-separated per-folder reports. Both collect the store's "error: " lines into
 * messages.
 */
#include "StoreRuns.h"
#include "StoreSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <memory>
#include <vector>

namespace robustness {

bool StoreRun::sanitizerReport() const
{
    // Any of these markers in standard error counts, whatever the exit code was.
    return errors.contains(QLatin1String("AddressSanitizer")) || errors.contains(QLatin1String("LeakSanitizer"))
           || errors.contains(QLatin1String("UndefinedBehaviorSanitizer"))
           || errors.contains(QLatin1String("runtime error:"));
}

bool StoreRun::searched() const
{
    // Only a whole line equal to the mark counts; the mark inside a longer line does not.
    return output.split(QLatin1Char('\n')).contains(QLatin1String(searchedMark));
}

QString StoreRun::summary() const
{
    QString how = timedOut ? QStringLiteral("timed out")
                  : crashed ? QStringLiteral("crashed")
                            : QStringLiteral("exit code %1").arg(exitCode);
    if (sanitizerReport())
        how += QStringLiteral(", sanitizer report");
    // Errors are cut to their first 4000 characters to keep failure reports readable.
    return QStringLiteral("%1: %2\n%3%4").arg(name, how, output, errors.left(4000));
}

namespace {

struct Running
{
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
    // -1 marks an idle slot; otherwise this is the job's index into jobs and runs.
    int job = -1;
};

StoreRun finish(Running &running, const StoreJob &job, bool timedOut)
{
    QProcess &process = *running.process;
    StoreRun run;
    run.name = job.name;
    run.timedOut = timedOut;
    // A run that failed to start counts as a crash. A killed late run counts only as timed out.
    run.crashed = !timedOut && (process.exitStatus() == QProcess::CrashExit || process.error() == QProcess::FailedToStart);
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    if (process.error() == QProcess::FailedToStart)
        run.errors += QStringLiteral("cannot start: %1").arg(process.errorString());
    for (const QString &line : run.output.split(QLatin1Char('\n'))) {
        // The seven-character "error: " prefix is dropped from each message.
        if (line.startsWith(QLatin1String("error: ")))
            run.messages.append(line.mid(7));
    }
    return run;
}

} // namespace

QList<StoreRun> runStores(const QString &program, const QList<StoreJob> &jobs, int timeLimitMs, int parallel)
{
    // Results are stored by job index, so their order does not depend on which process finishes
    // first.
    QList<StoreRun> runs(jobs.size());
    // A parallel count of zero or less still gives one slot.
    std::vector<Running> pool(std::size_t(std::max(1, parallel)));
    int nextJob = 0;
    int done = 0;
    while (done < jobs.size()) {
        for (Running &slot : pool) {
            if (slot.job < 0 && nextJob < jobs.size()) {
                slot.job = nextJob++;
                slot.process = std::make_unique<QProcess>();
                slot.process->start(program, {jobs.at(slot.job).folder, QStringLiteral("--search")});
                slot.clock.start();
            }
            if (slot.job < 0)
                continue;
            QProcess &process = *slot.process;
            // Waits at most 5 ms per slot, so one slow process cannot hold up the others in the
            // pool.
            const bool finished = process.state() == QProcess::NotRunning || process.waitForFinished(5);
            const bool late = !finished && slot.clock.elapsed() > timeLimitMs;
            if (!finished && !late) {
                // Keep the pipes drained so a chatty run cannot block.
                continue;
            }
            if (late) {
                process.kill();
                // After kill, the unbounded wait lets the exit state and remaining output be read
                // in finish.
                process.waitForFinished(-1);
            }
            runs[slot.job] = finish(slot, jobs.at(slot.job), late);
            // Frees the process and clears the job so the next pass can start a new job in this
            // slot.
            slot.process.reset();
            slot.job = -1;
            ++done;
        }
    }
    return runs;
}

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QList<StoreRun> serveStores(const QString &program, const QList<StoreJob> &jobs, int timeLimitMs, int servers,
                            const QString &soundFolder)
{
    // Reports come back by folder name. If two jobs share a folder, the later job takes every
    // report for it.
    QHash<QString, int> jobOfFolder;
    for (int i = 0; i < jobs.size(); ++i)
        jobOfFolder.insert(jobs.at(i).folder, i);

    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int s = 0; s < std::max(1, servers); ++s) {
        auto helper = std::make_unique<QProcess>();
        helper->start(program, {QStringLiteral("--serve"), QString::number(timeLimitMs), soundFolder});
        // Round-robin split: with 3 servers, helper 1 gets jobs 1, 4, 7 and so on.
        for (int i = s; i < jobs.size(); i += std::max(1, servers))
            helper->write(QFile::encodeName(jobs.at(i).folder) + '\n');
        // Closing the write channel marks the end of the folder list for that helper.
        helper->closeWriteChannel();
        helpers.push_back(std::move(helper));
    }

    // Poll every helper in turn, so that none waits on a full pipe.
    QList<QByteArray> outputs(qsizetype(helpers.size()));
    for (bool running = true; running;) {
        running = false;
        for (std::size_t s = 0; s < helpers.size(); ++s) {
            QProcess &helper = *helpers[s];
            if (helper.state() != QProcess::NotRunning)
                helper.waitForFinished(20);
            outputs[qsizetype(s)] += helper.readAllStandardOutput();
            running = running || helper.state() != QProcess::NotRunning;
        }
    }

    QList<StoreRun> runs(jobs.size());
    QList<bool> reported(jobs.size(), false);
    for (const QByteArray &output : std::as_const(outputs)) {
        for (const QByteArray &line : output.split('\n')) {
            // A report line is "folder<TAB>ending"; lines without a tab are skipped.
            const int tab = int(line.indexOf('\t'));
            if (tab < 0)
                continue;
            const QString folder = QFile::decodeName(line.left(tab));
            const QString how = QString::fromUtf8(line.mid(tab + 1));
            const auto job = jobOfFolder.constFind(folder);
            if (job == jobOfFolder.cend())
                continue;
            StoreRun &run = runs[*job];
            reported[*job] = true;
            run.name = jobs.at(*job).name;
            // A folder that ended badly only after others in the same
            // process is a fault all the same: it counts as a crash.
            const QLatin1String batchOnly("in a batch: ");
            const bool inBatch = how.startsWith(batchOnly);
            const QString ending = inBatch ? how.mid(batchOnly.size()) : how;
            run.timedOut = ending == QLatin1String("timeout");
            run.crashed = !run.timedOut && (inBatch || ending.startsWith(QLatin1String("signal ")));
            // "exit 2" gives code 2; "signal 11" gives a crash with code 0; "in a batch: exit 0"
            // is a crash with code 0; any other ending gives −1.
            run.exitCode = ending.startsWith(QLatin1String("exit ")) ? ending.mid(5).toInt() : (run.timedOut || run.crashed ? 0 : -1);
            // The helper leaves each folder's output in sibling files named after the folder, such
            // as dir.out and dir.err.
            run.output = readText(folder + QStringLiteral(".out"));
            run.errors = readText(folder + QStringLiteral(".err"));
            if (run.crashed || run.timedOut)
                run.errors += QStringLiteral("\nended by %1").arg(how);
            for (const QString &text : run.output.split(QLatin1Char('\n'))) {
                if (text.startsWith(QLatin1String("error: ")))
                    run.messages.append(text.mid(7));
            }
        }
    }
    for (int i = 0; i < jobs.size(); ++i) {
        if (reported.at(i))
            continue;
        // The helper itself gave out before it got to this job.
        runs[i].name = jobs.at(i).name;
        // A job with no report line is counted as a crash with no output.
        runs[i].crashed = true;
        runs[i].errors = QStringLiteral("no report from open-store --serve");
    }
    return runs;
}

} // namespace robustness
