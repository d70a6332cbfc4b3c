// velistra-bench: how the terminology store compares with a plain reference
// for each of its jobs (a bare libmdb read, an unindexed in-memory SQLite
// table), on generated files of realistic and of stress size.
//
//   velistra-bench [--runs N] [--markdown] [--keep DIR]
//   velistra-bench --peak-memory DIR     (child mode: open the store in DIR
//                                          and print the peak resident size)
//   velistra-bench --peak-memory-damaged DIR   (the same, for a file the
//                                          store must report as damaged)

#include "bench/BareJetScan.h"
#include "bench/ReferenceSqlite.h"
#include "bench/TerminologyGenerator.h"
#include "bench/Timing.h"

#include "data/DM.h"
#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/DatabaseRuntime.h"
#include "platform/db/jet/JetDatabaseReader.h"
#include "tests/robustness/support/LongValueDamage.h"
#include "tools/jetwriter/JetWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

using velistra::db::AdoQuery;
using velistra::db::DatabaseRuntime;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using velistra::messageOf;

// The store as the program opens it: engine up, data module created in the
// folder that holds ADR.mdb. Any reported failure stops the bench, unless
// the file is damaged on purpose; then its absence does.
class OpenStore
{
public:
    enum class File { Sound, Damaged };

    explicit OpenStore(const QString &folder, File file = File::Sound)
    {
        if (!QDir::setCurrent(folder))
            throw std::runtime_error("cannot change to " + folder.toStdString());
        m_runtime = std::make_unique<DatabaseRuntime>();
        QStringList failures;
        m_module = std::make_unique<TDataModule1>(
            nullptr, [&failures](std::exception_ptr error) { failures.append(messageOf(error)); });
        if (file == File::Sound && !failures.isEmpty())
            throw std::runtime_error("the store reported: " + failures.join(QLatin1String("; ")).toStdString());
        if (file == File::Damaged && failures.isEmpty())
            throw std::runtime_error("the store reported no damage in " + folder.toStdString());
    }

    TDataModule1 &module() { return *m_module; }

private:
    std::unique_ptr<DatabaseRuntime> m_runtime;
    std::unique_ptr<TDataModule1> m_module;
};

struct TestFile
{
    QString label;
    QString folder;   // holds ADR.mdb
    std::vector<jet::Table> tables;
    qint64 bytes = 0;
};

TestFile writeTestFile(const QString &root, const QString &label, std::vector<jet::Table> tables)
{
    TestFile file;
    file.label = label;
    file.folder = QDir(root).filePath(label);
    QDir().mkpath(file.folder);
    const QString path = QDir(file.folder).filePath(QStringLiteral("ADR.mdb"));
    jet::Jet4Writer::write(path.toStdString(), tables);
    file.tables = std::move(tables);
    file.bytes = QFileInfo(path).size();
    return file;
}

struct Figure
{
    QString name;
    QString file;
    QString oursText;
    QString referenceText;
    double ratio = 0.0;
    double goal = 0.0; // 0: no goal, for information
    bool passes() const { return goal <= 0.0 || ratio <= goal; }
};

QString ms(double value)
{
    return value >= 100.0 ? QStringLiteral("%1 ms").arg(value, 0, 'f', 0)
           : value >= 1.0 ? QStringLiteral("%1 ms").arg(value, 0, 'f', 2)
                          : QStringLiteral("%1 µs").arg(value * 1000.0, 0, 'f', 1);
}

Figure timingFigure(const QString &name, const QString &file, const bench::Comparison &c, double goal)
{
    return {name, file, ms(c.oursMs), ms(c.referenceMs), c.ratio(), goal};
}

// a. Opening the store against a bare libmdb read of both tables.
Figure openingFigure(const TestFile &file, int rounds, double goal)
{
    const std::string path = QDir(file.folder).filePath(QStringLiteral("ADR.mdb")).toStdString();
    const char *const tables[] = {"WHOART", "LJXT"};
    std::optional<OpenStore> store;
    const auto ours = [&](long) {
        store.reset(); // closing the previous one is not part of opening
        const auto start = Clock::now();
        store.emplace(file.folder);
        return msSince(start);
    };
    const auto reference = [&](long) {
        const auto start = Clock::now();
        bench::scanJetTables(path, tables, 2);
        return msSince(start);
    };
    const bench::Comparison c = bench::compareInTurn(ours, reference, rounds, 200.0);
    return timingFigure(QStringLiteral("a. open store / libmdb row scan"), file.label, c, goal);
}

// b. A pinyin search: the filter the main window sets, then every cell of
// the hits read as text (no grid involved), against SQLite's LIKE over the
// same rows without an index, every column of the hits read.
Figure searchFigure(const TestFile &file, const std::string (&prefixes)[2], int rounds, double goal)
{
    OpenStore store(file.folder);
    AdoQuery *reactions = store.module().adoqryBLFY;
    bench::ReferenceSqlite sqlite(file.tables.front());

    for (const std::string &prefix : prefixes) {
        reactions->setFilter(QStringLiteral("PY LIKE '%1*'").arg(QString::fromStdString(prefix)));
        const int expected = sqlite.pinyinPrefix(prefix);
        if (reactions->recordCount() != expected || expected == 0) {
            throw std::runtime_error("search for " + prefix + " finds " + std::to_string(reactions->recordCount())
                                     + " rows, SQLite " + std::to_string(expected));
        }
    }

    long long cellsRead = 0;
    const auto ours = [&](long call) {
        const QString filter = QStringLiteral("PY LIKE '%1*'").arg(QString::fromStdString(prefixes[call % 2]));
        const auto start = Clock::now();
        reactions->setFilter(filter);
        const int count = reactions->recordCount();
        const int fields = int(reactions->fieldNames().size());
        for (int row = 0; row < count; ++row) {
            for (int field = 0; field < fields; ++field)
                cellsRead += reactions->value(row, field).toString().size();
        }
        return msSince(start);
    };
    const auto reference = [&](long call) {
        const auto start = Clock::now();
        sqlite.pinyinPrefix(prefixes[call % 2]);
        return msSince(start);
    };
    const bench::Comparison c = bench::compareInTurn(ours, reference, rounds, 50.0);
    const QString name = QStringLiteral("b. %1-letter pinyin, hits read / SQLite LIKE, no index").arg(prefixes[0].size());
    return timingFigure(name, file.label, c, goal);
}

// c. One move in the class view: the detail query re-run for the next class,
// its rows found through the store's index but none of their cells read,
// against SQLite's unindexed scan for the class, every column read.
Figure classMoveFigure(const TestFile &file, int rounds, double goal)
{
    OpenStore store(file.folder);
    AdoQuery *classes = store.module().adoqryLJQG2;
    AdoQuery *reactions = store.module().adoqryBLFY2;
    bench::ReferenceSqlite sqlite(file.tables.front());
    classes->setFilter(QStringLiteral("SID LIKE '*'"));
    if (classes->recordCount() < 3)
        throw std::runtime_error("the class view needs three classes");

    const int sid = classes->fieldIndex(QStringLiteral("SID"));
    const std::string codes[2] = {classes->value(1, sid).toString().toStdString(),
                                  classes->value(2, sid).toString().toStdString()};
    for (int row : {1, 2}) {
        classes->setCurrentRow(row);
        const int expected = sqlite.reactionsOfClass(codes[row - 1]);
        if (reactions->recordCount() != expected || expected == 0) {
            throw std::runtime_error("class " + codes[row - 1] + " lists " + std::to_string(reactions->recordCount())
                                     + " reactions, SQLite " + std::to_string(expected));
        }
    }

    const auto ours = [&](long call) {
        const auto start = Clock::now();
        classes->setCurrentRow(1 + int(call % 2));
        return msSince(start);
    };
    const auto reference = [&](long call) {
        const auto start = Clock::now();
        sqlite.reactionsOfClass(codes[call % 2]);
        return msSince(start);
    };
    const bench::Comparison c = bench::compareInTurn(ours, reference, rounds, 50.0);
    return timingFigure(QStringLiteral("c. class view move, indexed / SQLite, no index"), file.label, c, goal);
}

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

const QString peakMemoryOption = QStringLiteral("--peak-memory");
const QString peakMemoryDamagedOption = QStringLiteral("--peak-memory-damaged");

// The peak of a child process that opens the store in a folder.
long childPeakKb(const QString &folder, OpenStore::File file = OpenStore::File::Sound)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {file == OpenStore::File::Sound ? peakMemoryOption : peakMemoryDamagedOption, folder});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        throw std::runtime_error("the peak-memory child failed: "
                                 + QString::fromLocal8Bit(child.readAllStandardError()).toStdString());
    }
    bool ok = false;
    const long kb = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong(&ok);
    if (!ok)
        throw std::runtime_error("the peak-memory child printed no number");
    return kb;
}

// d. What opening the stress file costs in peak memory beyond the sample.
Figure memoryFigure(const TestFile &sample, const TestFile &stress, int rounds, double goal)
{
    std::vector<double> sampleKb;
    std::vector<double> stressKb;
    for (int i = 0; i < std::max(3, rounds / 2); ++i) {
        sampleKb.push_back(double(childPeakKb(sample.folder)));
        stressKb.push_back(double(childPeakKb(stress.folder)));
    }
    const double extraKb = bench::median(stressKb) - bench::median(sampleKb);
    const double fileKb = double(stress.bytes) / 1024.0;
    return {QStringLiteral("d. peak memory: extra over %1 / file size").arg(sample.label), stress.label,
            QStringLiteral("%1 MiB").arg(extraKb / 1024.0, 0, 'f', 1), QStringLiteral("%1 MiB").arg(fileKb / 1024.0, 0, 'f', 1),
            extraKb / fileKb, goal};
}

// Takes a table's rows and keeps none.
class NoRows : public velistra::db::JetTableSink
{
public:
    void beginTable(const velistra::db::JetTable &) override {}
    void addRow(const std::vector<velistra::db::JetValue> &) override {}
    void endTable() override {}
};

// Reads WHOART from the file in the folder, as the store does at start-up.
void readReactions(const QString &folder)
{
    velistra::db::JetDatabaseReader reader(QDir(folder).filePath(QStringLiteral("ADR.mdb")));
    reader.open();
    NoRows sink;
    reader.readTable(QStringLiteral("WHOART"), sink);
}

double msToRead(const QString &folder)
{
    const auto start = Clock::now();
    readReactions(folder);
    return msSince(start);
}

// Reads WHOART and expects it to be reported as damaged.
double msToReportDamage(const QString &folder)
{
    const auto start = Clock::now();
    try {
        readReactions(folder);
    } catch (const velistra::EDatabaseError &) {
        return msSince(start);
    }
    throw std::runtime_error("the damaged long text in " + folder.toStdString() + " was not reported");
}

QString writeFolderFile(const QString &root, const QString &label, const QByteArray &bytes, qint64 size)
{
    const QString folder = QDir(root).filePath(label);
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("ADR.mdb")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.resize(size))
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    return folder;
}

// e. A long-text chain that runs in circles, reported in the same file
// padded to 50 MB against the file as written: what damage costs grows with
// the value, never with the file's size.
Figure circularChainFigure(const QString &root, int rounds, double goal)
{
    const QByteArray damaged = robustness::damageNotes(
        robustness::writeNotesFile(QDir(root).filePath(QStringLiteral("notes.mdb"))),
        robustness::NoteDamage::OneByteLinkInCircles);
    const QString small = writeFolderFile(root, QStringLiteral("chain-small"), damaged, damaged.size());
    const QString large = writeFolderFile(root, QStringLiteral("chain-50mb"), damaged, qint64(50) << 20);
    const bench::Comparison c = bench::compareInTurn([&](long) { return msToReportDamage(large); },
                                                     [&](long) { return msToReportDamage(small); }, rounds, 50.0);
    return timingFigure(QStringLiteral("e. circular long text reported: 50 MB file / %1 KB file").arg(damaged.size() / 1024),
                        QStringLiteral("notes"), c, goal);
}

// Reactions whose notes all point at one long chain, and the same
// reactions each with a short note of its own.
struct SharedChainFiles
{
    QString shared;
    QString plain;
    qint64 sharedBytes = 0;
};

SharedChainFiles writeSharedChainFiles(const QString &root)
{
    constexpr int reactions = 5000;
    constexpr int chainCharacters = 200000;
    constexpr int noteCharacters = 20;
    const QString scratch = QDir(root).filePath(QStringLiteral("notes-many.mdb"));
    const QByteArray shared = robustness::pointEveryNoteAtTheFirst(
        robustness::writeManyNotesFile(scratch, reactions, chainCharacters, noteCharacters));
    const QByteArray plain = robustness::writeManyNotesFile(scratch, reactions, noteCharacters, noteCharacters);
    return {writeFolderFile(root, QStringLiteral("shared"), shared, shared.size()),
            writeFolderFile(root, QStringLiteral("own-notes"), plain, plain.size()), shared.size()};
}

// f. 5,000 reactions whose notes all point at one 200,000-character chain,
// read until the damage is reported, against the same reactions each with
// 20 characters of their own, read to the end: the chain is read once, not
// once a row.
Figure sharedChainFigure(const SharedChainFiles &files, int rounds, double goal)
{
    const bench::Comparison c = bench::compareInTurn([&](long) { return msToReportDamage(files.shared); },
                                                     [&](long) { return msToRead(files.plain); }, rounds, 50.0);
    return timingFigure(QStringLiteral("f. shared long text reported / own 20-char notes read"),
                        QStringLiteral("shared"), c, goal);
}

// f. What opening the store on that file costs in peak memory beyond the
// sample, held to the goal of figure d.
Figure sharedChainMemoryFigure(const TestFile &sample, const SharedChainFiles &files, int rounds, double goal)
{
    std::vector<double> sampleKb;
    std::vector<double> sharedKb;
    for (int i = 0; i < std::max(3, rounds / 2); ++i) {
        sampleKb.push_back(double(childPeakKb(sample.folder)));
        sharedKb.push_back(double(childPeakKb(files.shared, OpenStore::File::Damaged)));
    }
    const double extraKb = bench::median(sharedKb) - bench::median(sampleKb);
    const double fileKb = double(files.sharedBytes) / 1024.0;
    return {QStringLiteral("f. peak memory: extra over %1 / file size").arg(sample.label), QStringLiteral("shared"),
            QStringLiteral("%1 MiB").arg(extraKb / 1024.0, 0, 'f', 1), QStringLiteral("%1 MiB").arg(fileKb / 1024.0, 0, 'f', 1),
            extraKb / fileKb, goal};
}

// Two four-letter pinyin prefixes that occur in the reactions.
void fourLetterPrefixes(const jet::Table &reactions, std::string (&out)[2])
{
    int found = 0;
    for (const jet::Row &row : reactions.rows) {
        const std::string &py = *row[bench::PY];
        if (py.size() < 4)
            continue;
        const std::string prefix = py.substr(0, 4);
        if (found == 1 && prefix == out[0])
            continue;
        out[found++] = prefix;
        if (found == 2)
            return;
    }
    throw std::runtime_error("no two four-letter pinyin prefixes");
}

void printTable(const std::vector<Figure> &figures, bool markdown)
{
    auto goalText = [](const Figure &f) { return f.goal > 0.0 ? QStringLiteral("≤ %1x").arg(f.goal) : QStringLiteral("-"); };
    auto resultText = [](const Figure &f) { return f.goal <= 0.0 ? QStringLiteral("info") : f.passes() ? QStringLiteral("pass") : QStringLiteral("FAIL"); };
    if (!markdown) {
        std::printf("%-54s %-8s %12s %12s %8s %8s %6s\n", "figure", "file", "ours", "reference", "ratio", "goal", "");
        for (const Figure &f : figures) {
            std::printf("%-54s %-8s %12s %12s %7.3fx %8s %6s\n", qPrintable(f.name), qPrintable(f.file),
                        qPrintable(f.oursText), qPrintable(f.referenceText), f.ratio, qPrintable(goalText(f)),
                        qPrintable(resultText(f)));
        }
        return;
    }
    std::printf("| figure | file | ours | reference | ratio | goal | result |\n");
    std::printf("|---|---|---:|---:|---:|---:|---|\n");
    for (const Figure &f : figures) {
        std::printf("| %s | %s | %s | %s | %.3fx | %s | %s |\n", qPrintable(f.name), qPrintable(f.file),
                    qPrintable(f.oursText), qPrintable(f.referenceText), f.ratio, qPrintable(goalText(f)),
                    qPrintable(resultText(f)));
    }
}

int peakMemoryMode(const QString &folder, OpenStore::File file)
{
    try {
        OpenStore store(folder, file);
        std::printf("%ld\n", peakResidentKb());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

void progress(const char *what)
{
    std::fprintf(stderr, "velistra-bench: %s\n", what);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == peakMemoryOption)
        return peakMemoryMode(args.at(1), OpenStore::File::Sound);
    if (args.size() == 2 && args.at(0) == peakMemoryDamagedOption)
        return peakMemoryMode(args.at(1), OpenStore::File::Damaged);

    int rounds = 7;
    bool markdown = false;
    QString keep;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--markdown")) {
            markdown = true;
        } else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) {
            rounds = std::max(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size()) {
            keep = args.at(++i);
        } else {
            std::fprintf(stderr, "usage: velistra-bench [--runs N] [--markdown] [--keep DIR]\n");
            return 2;
        }
    }

    try {
        QTemporaryDir temporary;
        const QString root = keep.isEmpty() ? temporary.path() : keep;
        progress("writing the test files");
        const TestFile sample = writeTestFile(
            root, QStringLiteral("sample"),
            jet::DescriptionParser::parseFile(SOURCE_DIR "/resources/sample/ADR.txt"));
        const TestFile who = writeTestFile(root, QStringLiteral("who"),
                                           bench::TerminologyGenerator(2500).generate({2500, 32}));
        const TestFile stress = writeTestFile(root, QStringLiteral("stress"),
                                              bench::TerminologyGenerator(100000).generate({100000, 300}));

        std::vector<Figure> figures;
        progress("a. opening the store");
        for (const TestFile *file : {&sample, &who, &stress})
            figures.push_back(openingFigure(*file, rounds, file == &stress ? 1.3 : 0.0));

        progress("b. searching");
        const std::string oneLetter[2] = {"X", "F"};
        for (const TestFile *file : {&who, &stress}) {
            std::string fourLetters[2];
            fourLetterPrefixes(file->tables.front(), fourLetters);
            figures.push_back(searchFigure(*file, oneLetter, rounds, 1.0));
            figures.push_back(searchFigure(*file, fourLetters, rounds, 1.0));
        }

        progress("c. moving in the class view");
        // The goal is about the stress size; at WHO size the listing itself
        // outweighs the scan it saves.
        for (const TestFile *file : {&who, &stress})
            figures.push_back(classMoveFigure(*file, rounds, file == &stress ? 0.1 : 0.0));

        progress("d. peak memory");
        figures.push_back(memoryFigure(sample, stress, rounds, 2.0));

        progress("e. a damaged long text");
        figures.push_back(circularChainFigure(root, rounds, 2.0));

        progress("f. long text shared by every reaction");
        const SharedChainFiles shared = writeSharedChainFiles(root);
        figures.push_back(sharedChainFigure(shared, rounds, 2.0));
        figures.push_back(sharedChainMemoryFigure(sample, shared, rounds, 2.0));

        printTable(figures, false);
        if (markdown) {
            std::printf("\n");
            printTable(figures, true);
        }
        for (const Figure &f : figures) {
            if (!f.passes())
                return 1;
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velistra-bench: %s\n", e.what());
        return 2;
    }
}
