#include "support/DamagedCopies.h"
#include "support/LongValueDamage.h"
#include "support/StoreRuns.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace robustness;

namespace {

// Generous: a sanitizer build on a busy machine is slow, and a store that
// hangs is caught all the same.
constexpr int timeLimitMs = 60000;

int parallelRuns()
{
    return std::max(2, QThread::idealThreadCount());
}

QString firstMessage(const StoreRun &run)
{
    return run.messages.isEmpty() ? QString() : run.messages.first();
}

} // namespace

class TestCorruptFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soundFileOpensWithoutReports();
    void foreignThingsAreNamedInTheReport_data();
    void foreignThingsAreNamedInTheReport();
    void everyDamagedCopyEndsInAClearReportOrOpens_data();
    void everyDamagedCopyEndsInAClearReportOrOpens();

private:
    StoreRun runOne(const DamagedCopy &copy);

    QTemporaryDir m_dir;
    QByteArray m_good;
    QString m_soundFolder;
    QList<DamagedCopy> m_copies;
};

Q_DECLARE_METATYPE(QList<robustness::DamagedCopy>)

void TestCorruptFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = writeSweepFixture(m_dir.filePath("sound.mdb"));
    // Several data pages for each table, so that damage can hit any of them.
    QVERIFY2(m_good.size() >= 12 * 4096, qPrintable(QString::number(m_good.size())));
    DamagedCopy sound;
    sound.name = QStringLiteral("sound");
    sound.bytes = m_good;
    m_soundFolder = m_dir.filePath(QStringLiteral("sound"));
    QString why;
    QVERIFY2(materialize(sound, m_soundFolder, &why), qPrintable(why));
    m_copies = damagedCopies(m_good);
}

StoreRun TestCorruptFiles::runOne(const DamagedCopy &copy)
{
    const QString folder = m_dir.filePath(QStringLiteral("single-") + copy.name);
    QString why;
    if (!materialize(copy, folder, &why))
        qFatal("%s", qPrintable(why));
    return runStores(QStringLiteral(OPEN_STORE_EXE), {{copy.name, folder}}, timeLimitMs, 1).first();
}

void TestCorruptFiles::soundFileOpensWithoutReports()
{
    const StoreRun run = runStores(QStringLiteral(OPEN_STORE_EXE), {{"sound", m_soundFolder}}, timeLimitMs, 1).first();
    QVERIFY2(run.clean(), qPrintable(run.summary()));
    QVERIFY2(run.messages.isEmpty(), qPrintable(run.summary()));
    QVERIFY2(run.searched(), qPrintable(run.summary()));
    // The searches found rows, so the sweep's searches run on real data.
    QVERIFY2(run.output.contains(QRegularExpression(QStringLiteral("rows adoqryBLFY [1-9]"))), qPrintable(run.output));
    QVERIFY2(run.output.contains(QRegularExpression(QStringLiteral("rows adoqryLJQG2 [1-9]"))), qPrintable(run.output));
}

void TestCorruptFiles::foreignThingsAreNamedInTheReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // empty: opens without a report

    QTest::newRow("missing") << "missing" << "Could not find the database file";
    QTest::newRow("link to nowhere") << "link-nowhere" << "Could not find the database file";
    QTest::newRow("link to itself") << "link-loop" << "Could not find the database file";
    QTest::newRow("directory") << "directory" << "is a directory";
    QTest::newRow("named pipe") << "fifo" << "is not a regular file";
    QTest::newRow("link to a device") << "link-to-device" << "is not a regular file";
    QTest::newRow("empty file") << "empty-file" << "is empty";
    QTest::newRow("picture") << "png" << "is not a Jet database";
    QTest::newRow("text") << "text" << "is not a Jet database";
    QTest::newRow("SQLite database") << "sqlite" << "is not a Jet database";
    QTest::newRow("header page only") << "one-page" << "is damaged";
    QTest::newRow("cut between pages") << "cut-0" << "cut short";
    // Permissions do not hold back root, which the tests often run as.
    QTest::newRow("unreadable") << "unreadable" << (::geteuid() == 0 ? QString() : QStringLiteral("Cannot open"));
}

void TestCorruptFiles::foreignThingsAreNamedInTheReport()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    if (name == QLatin1String("unreadable") && ::geteuid() == 0)
        qInfo("Running as root: a file of mode 000 is readable all the same, so it must open cleanly.");

    const auto copy =
        std::find_if(m_copies.cbegin(), m_copies.cend(), [&](const DamagedCopy &c) { return c.name == name; });
    QVERIFY(copy != m_copies.cend());
    const StoreRun run = runOne(*copy);
    QVERIFY2(run.clean(), qPrintable(run.summary()));
    if (expected.isEmpty()) {
        QVERIFY2(run.messages.isEmpty(), qPrintable(run.summary()));
        return;
    }
    // The connection and each of the four queries report, naming the file.
    QCOMPARE(run.messages.size(), 5 + 5); // and each of the five searches finds its query closed
    QVERIFY2(firstMessage(run).contains(expected), qPrintable(run.summary()));
    QVERIFY2(firstMessage(run).contains(QLatin1String("ADR.mdb")), qPrintable(run.summary()));
}

void TestCorruptFiles::everyDamagedCopyEndsInAClearReportOrOpens_data()
{
    QTest::addColumn<QList<DamagedCopy>>("copies");
    QTest::addColumn<int>("leastReportedPercent");
    QTest::newRow("terminology") << m_copies << 25;
    // Long text kept on a long-value page and in a chain of them. Much of
    // this small file is the text itself, where a flipped bit only changes
    // a character.
    QTest::newRow("long text") << damagedCopies(writeNotesFile(m_dir.filePath("notes.mdb"))) << 20;
}

void TestCorruptFiles::everyDamagedCopyEndsInAClearReportOrOpens()
{
    QFETCH(QList<DamagedCopy>, copies);
    QFETCH(int, leastReportedPercent);
    QVERIFY2(copies.size() >= 1000, qPrintable(QString::number(copies.size())));

    QList<StoreJob> jobs;
    for (int i = 0; i < copies.size(); ++i) {
        const QString folder = m_dir.filePath(QStringLiteral("sweep-%1/%2").arg(QTest::currentDataTag()).arg(i));
        QString why;
        QVERIFY2(materialize(copies.at(i), folder, &why), qPrintable(why));
        jobs.append({copies.at(i).name, folder});
    }
    const QList<StoreRun> runs = serveStores(QStringLiteral(OPEN_STORE_EXE), jobs, timeLimitMs, parallelRuns(), m_soundFolder);

    int crashes = 0;
    int hangs = 0;
    int sanitizerReports = 0;
    int otherEndings = 0;
    int openedCleanly = 0;
    int reportedErrors = 0;
    QStringList faults;
    QStringList unclear;
    QStringList unnoticed;
    for (int i = 0; i < runs.size(); ++i) {
        const StoreRun &run = runs.at(i);
        crashes += run.crashed ? 1 : 0;
        hangs += run.timedOut ? 1 : 0;
        sanitizerReports += run.sanitizerReport() ? 1 : 0;
        if (!run.clean()) {
            otherEndings += !run.crashed && !run.timedOut && !run.sanitizerReport() ? 1 : 0;
            faults.append(run.summary());
            continue;
        }
        if (run.messages.isEmpty()) {
            // Opened cleanly only when every search ran to its end, and
            // never with whole pages of the terminology gone.
            if (!run.searched())
                faults.append(QStringLiteral("no report, but the searches did not finish: ") + run.summary());
            else if (copies.at(i).mustBeReported)
                unnoticed.append(run.name);
            else
                ++openedCleanly;
            continue;
        }
        ++reportedErrors;
        // A report says what is wrong: the connection's names the file, a
        // query's names the query, a search's names its filter; none is empty.
        const QString first = firstMessage(run);
        const bool namesWhat = first.contains(QLatin1String("ADR.mdb")) || first.startsWith(QLatin1String("The query"))
                               || first.startsWith(QLatin1String("The filter"));
        const bool allSay = std::all_of(run.messages.cbegin(), run.messages.cend(),
                                        [](const QString &message) { return message.trimmed().size() >= 10; });
        if (!namesWhat || !allSay)
            unclear.append(run.summary());
    }

    qInfo().noquote() << QStringLiteral("%1 copies, %2 crashes, %3 hangs, %4 sanitizer reports, %5 opened cleanly, "
                                        "%6 reported errors")
                             .arg(runs.size())
                             .arg(crashes)
                             .arg(hangs)
                             .arg(sanitizerReports)
                             .arg(openedCleanly)
                             .arg(reportedErrors);
    for (const QString &fault : faults.mid(0, 20))
        qWarning().noquote() << "ended badly:" << fault;
    for (const QString &report : unclear.mid(0, 20))
        qWarning().noquote() << "unclear report:" << report;
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 runs ended badly (%2 otherwise than by a crash, a "
                                                         "hang or a sanitizer report)")
                                              .arg(faults.size())
                                              .arg(otherEndings)));
    QVERIFY2(unclear.isEmpty(), qPrintable(QStringLiteral("%1 reports are unclear").arg(unclear.size())));
    QVERIFY2(unnoticed.isEmpty(), qPrintable(QStringLiteral("whole pages lost without a word: %1")
                                                 .arg(unnoticed.join(QLatin1String(", ")))));
    // Much damage must be noticed; a sweep where everything opens tests nothing.
    QVERIFY2(reportedErrors * 100 > runs.size() * leastReportedPercent, qPrintable(QString::number(reportedErrors)));
}

QTEST_GUILESS_MAIN(TestCorruptFiles)
#include "tst_corruptfiles.moc"
