#include "support/DbTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/db/jet/JetDatabaseReader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velistra;
using namespace velistra::db;

// Other programs writing to the open file while tables are read: whatever
// they do to the file's times, a table comes from one state of the file or
// is refused.
namespace {

const QLatin1String writtenMeanwhile("was written to while it was being read");

// The rows of a table, each as its values joined, in the order read.
class RowsSink : public JetTableSink
{
public:
    void beginTable(const JetTable &) override
    {
        if (onBegin)
            onBegin();
    }
    void addRow(const std::vector<JetValue> &values) override
    {
        QStringList row;
        for (const JetValue &value : values)
            row.append(value.kind == JetValue::Kind::Null ? QStringLiteral("<null>")
                                                          : QString::fromUtf8(value.text.data(), qsizetype(value.text.size())));
        rows.append(row.join(QLatin1Char('|')));
        if (onRow)
            onRow(int(rows.size()));
    }
    void endTable() override { ended = true; }

    QStringList rows;
    bool ended = false;
    std::function<void()> onBegin;
    std::function<void(int)> onRow;
};

QStringList reactionsOf(const QString &path)
{
    JetDatabaseReader reader(path);
    reader.open();
    RowsSink sink;
    reader.readTable(QStringLiteral("WHOART"), sink);
    return sink.rows;
}

// Reads WHOART into the sink; the error it raised, if any.
QString readError(const JetDatabaseReader &reader, RowsSink &sink)
{
    try {
        reader.readTable(QStringLiteral("WHOART"), sink);
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    return QString();
}

// A file opened for writing, as another program holds it.
class WritableFile
{
public:
    explicit WritableFile(const QString &path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDWR))
    {
    }
    ~WritableFile()
    {
        if (m_mapping != MAP_FAILED)
            ::munmap(m_mapping, m_mappedSize);
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    WritableFile(const WritableFile &) = delete;
    WritableFile &operator=(const WritableFile &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }

    // Writes in place, then puts the modification and access times back
    // as they were, as `touch -r` or `rsync --inplace -t` would.
    void writeKeepingTimes(const QByteArray &bytes, qint64 at = 0)
    {
        struct stat before{};
        ::fstat(m_descriptor, &before);
        if (::pwrite(m_descriptor, bytes.constData(), std::size_t(bytes.size()), at) != bytes.size())
            qFatal("cannot write the file");
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(m_descriptor, times);
    }

    // The file as a shared mapping, written by storing into memory.
    char *mapping(std::size_t size)
    {
        if (m_mapping == MAP_FAILED) {
            m_mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_descriptor, 0);
            m_mappedSize = size;
        }
        return m_mapping == MAP_FAILED ? nullptr : static_cast<char *>(m_mapping);
    }

private:
    int m_descriptor = -1;
    void *m_mapping = MAP_FAILED;
    std::size_t m_mappedSize = 0;
};

enum class Writer { InPlaceKeepingTimes, SharedMapping };

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestWritersDuringReads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aWriteThatPutsTheTimesBackIsNoticed();
    void aPageChangedThroughAMappingIsNoticed();
    void damageFoundWhileTheFileChangesIsReportedAsTheChange();
    void readsWhileTwoFilesAlternateGiveOneOfThemOrAnError_data();
    void readsWhileTwoFilesAlternateGiveOneOfThemOrAnError();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_terminology;
    QByteArray m_other;
    QStringList m_terminologyReactions;
    QStringList m_otherReactions;
};

void TestWritersDuringReads::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_terminology = testsupport::readAll(
        testsupport::writeJetFile(m_dir.filePath("terminology.mdb"), testsupport::terminologyTables()));
    m_other = testsupport::readAll(
        testsupport::writeJetFile(m_dir.filePath("other.mdb"), testsupport::otherTerminologyTables()));
    // Of one size, so that every write leaves a whole file of either kind.
    const qsizetype size = std::max(m_terminology.size(), m_other.size());
    m_terminology.resize(size, '\0');
    m_other.resize(size, '\0');
    testsupport::writeAll(m_dir.filePath("terminology.mdb"), m_terminology);
    testsupport::writeAll(m_dir.filePath("other.mdb"), m_other);
    m_terminologyReactions = reactionsOf(m_dir.filePath("terminology.mdb"));
    m_otherReactions = reactionsOf(m_dir.filePath("other.mdb"));
    QCOMPARE(m_terminologyReactions.size(), 5);
    QCOMPARE(m_otherReactions.size(), 1);
    m_path = m_dir.filePath("ADR.mdb");
}

void TestWritersDuringReads::init()
{
    testsupport::writeAll(m_path, m_terminology);
}

void TestWritersDuringReads::aWriteThatPutsTheTimesBackIsNoticed()
{
    JetDatabaseReader reader(m_path);
    reader.open();
    WritableFile writer(m_path);
    QVERIFY(writer.isOpen());
    RowsSink sink;
    // The same bytes written again: nothing read changes, but the file was
    // written to, and a writer that can do this can as well write others.
    sink.onRow = [&](int row) {
        if (row == 1)
            writer.writeKeepingTimes(m_terminology.left(4096));
    };
    const QString error = readError(reader, sink);
    QVERIFY2(error.contains(writtenMeanwhile), qPrintable(error));
    QVERIFY(!sink.ended);
}

void TestWritersDuringReads::aPageChangedThroughAMappingIsNoticed()
{
    WritableFile writer(m_path);
    QVERIFY(writer.isOpen());
    char *file = writer.mapping(std::size_t(m_terminology.size()));
    QVERIFY(file);
    // A byte of the catalog's definition, which every read of a table uses.
    // Once written through the mapping before the read, its page can change
    // again without the file's times moving at all.
    const qsizetype catalogByte = 2 * 4096 + 4095;
    file[catalogByte] = m_terminology.at(catalogByte);

    JetDatabaseReader reader(m_path);
    reader.open();
    RowsSink sink;
    // Changed once the table's rows came in.
    sink.onRow = [&](int row) {
        if (row == 1)
            file[catalogByte] = char(~m_terminology.at(catalogByte));
    };
    const QString error = readError(reader, sink);
    QVERIFY2(error.contains(writtenMeanwhile), qPrintable(error));
    QVERIFY(!sink.ended);
}

void TestWritersDuringReads::damageFoundWhileTheFileChangesIsReportedAsTheChange()
{
    // The file as another program leaves it halfway through its writes:
    // every data page from the catalog's on wiped.
    QByteArray halfWritten = m_terminology;
    for (qsizetype page = 3 * 4096; page < halfWritten.size(); page += 4096) {
        if (halfWritten.at(page) == 0x01)
            halfWritten.replace(page, 4096, QByteArray(4096, '\0'));
    }
    JetDatabaseReader reader(m_path);
    reader.open();
    WritableFile writer(m_path);
    QVERIFY(writer.isOpen());
    RowsSink sink;
    // Between the table's definition and its rows.
    sink.onBegin = [&] { writer.writeKeepingTimes(halfWritten); };
    const QString error = readError(reader, sink);
    QVERIFY2(error.contains(writtenMeanwhile), qPrintable(error));
    QVERIFY(!error.contains(QLatin1String("damaged")));
}

void TestWritersDuringReads::readsWhileTwoFilesAlternateGiveOneOfThemOrAnError_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("written in place, times put back") << Writer::InPlaceKeepingTimes;
    QTest::newRow("written through a shared mapping") << Writer::SharedMapping;
}

void TestWritersDuringReads::readsWhileTwoFilesAlternateGiveOneOfThemOrAnError()
{
    QFETCH(Writer, writer);
    constexpr int reads = 1500;

    WritableFile file(m_path);
    QVERIFY(file.isOpen());
    char *mapping = writer == Writer::SharedMapping ? file.mapping(std::size_t(m_terminology.size())) : nullptr;
    QVERIFY(writer != Writer::SharedMapping || mapping);

    // The other program puts one file, then the other, in place, pausing
    // a little between, so that some reads fall between two writes and
    // some across one.
    std::atomic<bool> done = false;
    std::thread other([&] {
        std::minstd_rand random(20261215);
        std::uniform_int_distribution<int> pause(0, 600);
        for (bool first = false; !done.load(); first = !first) {
            const QByteArray &bytes = first ? m_terminology : m_other;
            if (mapping)
                std::memcpy(mapping, bytes.constData(), std::size_t(bytes.size()));
            else
                file.writeKeepingTimes(bytes);
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        }
    });

    int whole = 0;
    int refused = 0;
    QStringList wrong;
    for (int i = 0; i < reads && wrong.isEmpty(); ++i) {
        try {
            const QStringList rows = reactionsOf(m_path);
            if (rows == m_terminologyReactions || rows == m_otherReactions)
                ++whole;
            else
                wrong = rows;
        } catch (const EDatabaseError &e) {
            if (!e.message().contains(writtenMeanwhile))
                wrong = QStringList{e.message()};
            ++refused;
        }
    }
    done = true;
    other.join();

    qInfo("%d reads gave one file's reactions, %d were refused", whole, refused);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    // Both outcomes came up, or the test proved nothing.
    QVERIFY(whole > 0);
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(TestWritersDuringReads)
#include "tst_writersduringreads.moc"
