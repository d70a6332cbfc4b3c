/*
 * Checks that the program run through OPEN_STORE_EXE never changes the store's database file while
 * it searches, in two ways. initTestCase builds the fixture and sets its modification time far in
 * the past, and it must run first because both tests use m_folder and m_database and the second
 * compares against that exact time. One test traces the run with strace and accepts only opens of
 * the file for reading and calls from a list of calls that merely look at it. The other snapshots
 * the file's hash, size, time and permissions, runs the searches twice and requires an identical
 * snapshot.
 */
#include "support/DamagedCopies.h"
#include "support/StoreRuns.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace robustness;

namespace {

// A snapshot of a file's bytes and metadata; two snapshots are equal only when all four fields
// match, so a change to content, length, time or mode breaks equality.
struct FileState
{
    QByteArray hash;
    qint64 size = -1;
    QDateTime modified;
    QFile::Permissions permissions;

    // If the file cannot be opened the hash stays empty, while size, time and permissions still
    // come from QFileInfo.
    static FileState of(const QString &path)
    {
        FileState state;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            state.hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        const QFileInfo info(path);
        state.size = info.size();
        state.modified = info.lastModified();
        state.permissions = info.permissions();
        return state;
    }
    bool operator==(const FileState &other) const
    {
        return hash == other.hash && size == other.size && modified == other.modified
               && permissions == other.permissions;
    }
};

// Calls on a path that only look: anything else strace shows on the
// database file (unlink, rename, truncate, chmod, utimensat...) changes it.
const QStringList lookingCalls{"stat",     "lstat",     "newfstatat", "fstatat64", "statx",     "access",
                               "faccessat", "faccessat2", "readlink",   "readlinkat", "getxattr", "lgetxattr",
                               "statfs",    "llistxattr", "listxattr"};
// An open of the database is accepted only when the traced line shows O_RDONLY and none of
// writingFlags; creat is a write whatever its flags.
const QStringList openingCalls{"open", "openat", "openat2", "creat"};
const QStringList writingFlags{"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"};

} // namespace

class TestReadOnly : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theFileIsOnlyOpenedForReading();
    void searchesLeaveTheFileAsItWas();

private:
    // Holds the store folder and the trace log, both of which last as long as the test object.
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_database;
};

void TestReadOnly::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_folder = m_dir.filePath("store");
    QVERIFY(QDir().mkpath(m_folder));
    m_database = QDir(m_folder).filePath("ADR.mdb");
    // An empty result from writeSweepFixture is taken as failure to write the fixture.
    QVERIFY(!writeSweepFixture(m_database).isEmpty());
    // A time stamp in the past, so that any write would show in it.
    QFile file(m_database);
    // setFileTime works on an open QFile, so the file is opened first, and with write access.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // searchesLeaveTheFileAsItWas compares against this exact value, not only against the snapshot
    // it takes.
    QVERIFY(file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
}

void TestReadOnly::theFileIsOnlyOpenedForReading()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    // A skip would count as a pass: without strace nothing here is checked.
    if (strace.isEmpty())
        QFAIL("strace is not installed (scripts/install-deps.sh installs it); the open flags cannot be traced.");

    const QString log = m_dir.filePath("trace.log");
    QProcess traced;
    // A sanitizer build's leak check cannot run under ptrace; the open
    // flags are all this run is for.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Keeps any options already set and appends the leak switch after a ':', e.g.
    // "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0"; with nothing set it is
    // "detect_leaks=0" alone.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    traced.setProcessEnvironment(environment);
    // -f follows child processes and threads, which makes strace start each log line with a
    // process id that the pattern below relies on; trace=%file limits the log to calls that take a
    // file name.
    traced.start(strace, {"-f", "-e", "trace=%file", "-o", log, QStringLiteral(OPEN_STORE_EXE), m_folder,
                          "--search"});
    QVERIFY(traced.waitForFinished(120000));
    const QString errors = QString::fromUtf8(traced.readAllStandardError());
    // Checked before the exit code so that a machine that forbids tracing gets its own message
    // rather than a bare exit failure.
    if (traced.exitCode() != 0 && errors.contains(QLatin1String("ptrace")))
        QFAIL(qPrintable(QStringLiteral("strace cannot trace here: %1").arg(errors.trimmed())));
    const QString output = QString::fromUtf8(traced.readAllStandardOutput());
    QCOMPARE(traced.exitStatus(), QProcess::NormalExit);
    QVERIFY2(traced.exitCode() == 0, qPrintable(output + errors));
    QVERIFY2(!output.contains(QLatin1String("error:")), qPrintable(output));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Captures the call name after the process id, e.g. "openat" from "1234 openat(AT_FDCWD, ...".
    // A line naming the file that does not match yields an empty name and so counts as offending.
    static const QRegularExpression call(QStringLiteral("^\\d+\\s+(\\w+)\\("));
    int opens = 0;
    QStringList offending;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only lines naming the database file matter; calls on every other path are ignored.
        if (!line.contains(QLatin1String("ADR.mdb")))
            continue;
        const QString name = call.match(line).captured(1);
        if (openingCalls.contains(name)) {
            ++opens;
            const bool writes = name == QLatin1String("creat")
                                || std::any_of(writingFlags.cbegin(), writingFlags.cend(),
                                               [&line](const QString &flag) { return line.contains(flag); });
            // An open that shows neither a writing flag nor O_RDONLY is also offending, so an
            // unreadable flag set never passes.
            if (writes || !line.contains(QLatin1String("O_RDONLY")))
                offending.append(line);
        } else if (!lookingCalls.contains(name)) {
            offending.append(line);
        }
    }
    // Without this, a run that never touched the file would pass with an empty offending list.
    QVERIFY2(opens >= 1, "the trace shows no open of ADR.mdb");
    QVERIFY2(offending.isEmpty(), qPrintable(offending.join(QLatin1Char('\n'))));
}

void TestReadOnly::searchesLeaveTheFileAsItWas()
{
    const FileState before = FileState::of(m_database);
    // Two runs in a row, each of which must be clean, leave no messages and print the expected
    // rows; the file is compared only after both.
    for (int run = 0; run < 2; ++run) {
        const StoreRun result = runStores(QStringLiteral(OPEN_STORE_EXE), {{"searches", m_folder}}, 120000, 1).first();
        QVERIFY2(result.clean() && result.messages.isEmpty(), qPrintable(result.summary()));
        QVERIFY2(result.output.contains(QLatin1String("rows adoqryBLFY")), qPrintable(result.output));
    }
    QVERIFY(FileState::of(m_database) == before);
    // Equality of snapshots alone would pass had the time been changed before the first one; this
    // pins it to the value set in initTestCase.
    QCOMPARE(QFileInfo(m_database).lastModified(), QDateTime(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC));
}

QTEST_GUILESS_MAIN(TestReadOnly)
#include "tst_readonly.moc"
