// open-store --serve runs damaged copies in batches, a forked process for
// several: a fault must still be pinned on the copy that caused it.

#include "support/DamagedCopies.h"
#include "support/StoreRuns.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace robustness;

namespace {

// More than a batch, so that faults land in the middle of one and later.
constexpr int jobCount = 40;
// Short, as one row waits it out twice (in the batch, then alone); far
// above what a sound copy takes under a sanitizer on a busy machine.
constexpr int timeLimitMs = 8000;

bool leakChecks()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

} // namespace

class TestStoreServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aFaultIsPinnedOnItsCopy_data();
    void aFaultIsPinnedOnItsCopy();

private:
    QTemporaryDir m_dir;
    QByteArray m_good;
    QString m_soundFolder;
};

void TestStoreServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = writeSweepFixture(m_dir.filePath(QStringLiteral("sound.mdb")));
    QVERIFY(!m_good.isEmpty());
    DamagedCopy sound;
    sound.bytes = m_good;
    m_soundFolder = m_dir.filePath(QStringLiteral("sound"));
    QString why;
    QVERIFY2(materialize(sound, m_soundFolder, &why), qPrintable(why));
}

void TestStoreServer::aFaultIsPinnedOnItsCopy_data()
{
    QTest::addColumn<QString>("fault"); // the file that orders it
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("ending"); // crashed, timed out or sanitizer report
    QTest::addColumn<QString>("said");   // in the run's errors

    QTest::newRow("crash mid-batch") << "abort" << 21 << "crashed" << "signal 6";
    QTest::newRow("crash on the first") << "abort" << 0 << "crashed" << "signal 6";
    QTest::newRow("crash on the last") << "abort" << jobCount - 1 << "crashed" << "signal 6";
    QTest::newRow("crash only after others") << "abort-after-others" << 21 << "crashed" << "in a batch: signal 6";
    QTest::newRow("hang") << "hang" << 5 << "timed out" << "timeout";
    QTest::newRow("leak") << "leak" << 9 << "sanitizer report" << "LeakSanitizer";
}

void TestStoreServer::aFaultIsPinnedOnItsCopy()
{
    QFETCH(QString, fault);
    QFETCH(int, at);
    QFETCH(QString, ending);
    QFETCH(QString, said);
    if (fault == QLatin1String("leak") && !leakChecks())
        QSKIP("Leaks are only found in a sanitizer build.");

    DamagedCopy sound;
    sound.bytes = m_good;
    const QString base = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QList<StoreJob> jobs;
    QString why;
    for (int i = 0; i < jobCount; ++i) {
        const QString folder = QStringLiteral("%1/%2").arg(base).arg(i);
        QVERIFY2(materialize(sound, folder, &why), qPrintable(why));
        jobs.append({QString::number(i), folder});
    }
    QFile order(jobs.at(at).folder + QLatin1Char('/') + fault);
    QVERIFY(order.open(QIODevice::WriteOnly));
    order.close();

    const QList<StoreRun> runs = serveStores(QStringLiteral(OPEN_STORE_EXE), jobs, timeLimitMs, 2, m_soundFolder);
    QCOMPARE(runs.size(), jobCount);
    for (int i = 0; i < jobCount; ++i) {
        const StoreRun &run = runs.at(i);
        QCOMPARE(run.name, QString::number(i));
        if (i != at) {
            // Every other copy ran to its end, its output its own.
            QVERIFY2(run.clean() && run.searched() && run.messages.isEmpty(), qPrintable(run.summary()));
            continue;
        }
        const QString how = run.crashed ? QStringLiteral("crashed")
                            : run.timedOut ? QStringLiteral("timed out")
                            : run.sanitizerReport() ? QStringLiteral("sanitizer report")
                                                    : QStringLiteral("clean");
        QVERIFY2(how == ending, qPrintable(run.summary()));
        QVERIFY2(run.errors.contains(said), qPrintable(run.summary()));
    }
}

QTEST_GUILESS_MAIN(TestStoreServer)
#include "tst_storeserver.moc"
