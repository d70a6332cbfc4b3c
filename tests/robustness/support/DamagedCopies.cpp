/*
 * Builds a seeded terminology fixture and a fixed list of damaged variants of it, then lays each
 * variant down on disk as ADR.mdb. pageRoles sorts each 4096-byte page by its type byte and owner
 * field, and UsedOffsets records the offsets that hold content. damagedCopies draws all its damage
 * from seeded Random generators over those two views, so every run yields the same named copies in
 * the same order. materialize then turns one copy into a file, folder, pipe or link inside a given
 * folder.
 */
#include "DamagedCopies.h"

#include "tools/jetwriter/JetWriter.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace robustness {

namespace {

// Page n starts at byte n * 4096, so page 3 starts at 12288.
constexpr int pageSize = 4096;

// splitmix64: the same numbers on every machine, for every run.
class Random
{
public:
    // The seed alone fixes the whole sequence, so two generators built with the same seed give the
    // same draws.
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Maps a 64-bit draw into [0, bound) by remainder, so below(8) gives a bit index from 0 to 7.
    // A bound of zero or less returns 0 instead of dividing by zero.
    int below(int bound) { return bound <= 0 ? 0 : int(next() % std::uint64_t(bound)); }

private:
    std::uint64_t m_state;
};

enum class PageRole { Header, CatalogDefinition, CatalogData, TableDefinition, TableData, Map, LongValues };

// The owner of a data page that holds long values.
constexpr quint32 longValueOwner = 0x4c41564c; // "LVAL"

// These names become part of copy names such as flip-table-data-17, so renaming one renames those
// copies.
QString roleName(PageRole role)
{
    switch (role) {
    case PageRole::Header: return QStringLiteral("header");
    case PageRole::CatalogDefinition: return QStringLiteral("catalog-definition");
    case PageRole::CatalogData: return QStringLiteral("catalog-data");
    case PageRole::TableDefinition: return QStringLiteral("table-definition");
    case PageRole::TableData: return QStringLiteral("table-data");
    case PageRole::LongValues: return QStringLiteral("long-values");
    case PageRole::Map: return QStringLiteral("map");
    }
    return QString();
}

// What each page of a file is for: by its type byte and, for data pages,
// by the definition page that owns it (page 2 is the catalog's).
QList<PageRole> pageRoles(const QByteArray &file)
{
    QList<PageRole> roles;
    for (int page = 0; page * pageSize < file.size(); ++page) {
        const auto *bytes = reinterpret_cast<const uchar *>(file.constData()) + page * pageSize;
        // Pages 0 and 2 are classed by position alone, whatever their type byte says.
        if (page == 0) {
            roles.append(PageRole::Header);
        } else if (page == 2) {
            roles.append(PageRole::CatalogDefinition);
        } else if (bytes[0] == 0x02) {
            roles.append(PageRole::TableDefinition);
        } else if (bytes[0] == 0x01) {
            // On a type-0x01 data page, the little-endian 32-bit value at byte 4 names the owning
            // definition page. Owner 0 means a map, 2 means the catalog, the LVAL marker means
            // long values, and any other owner means a table.
            const quint32 owner = qFromLittleEndian<quint32>(bytes + 4);
            roles.append(owner == 0                ? PageRole::Map
                         : owner == 2              ? PageRole::CatalogData
                         : owner == longValueOwner ? PageRole::LongValues
                                                   : PageRole::TableData);
        } else {
            // Any other type byte counts as Map. Such pages get the smaller flip budget, and their
            // wiped copies are not marked mustBeReported.
            roles.append(PageRole::Map);
        }
    }
    return roles;
}

// Where each page holds something: its first 64 bytes and every non-zero
// byte (the rest of a page is mostly zero filler).
class UsedOffsets
{
public:
    // The first 64 offsets of each page are always listed, so even an all-zero page yields 64
    // candidates for offsetOnPage.
    explicit UsedOffsets(const QByteArray &file)
    {
        for (int page = 0; page * pageSize < file.size(); ++page) {
            QList<int> used;
            for (int i = 0; i < pageSize; ++i) {
                if (i < 64 || file.at(page * pageSize + i) != 0)
                    used.append(i);
            }
            m_pages.append(used);
        }
    }

    // An offset worth damaging: half the time anywhere on the page, half the
    // time where it holds something.
    int offsetOnPage(int page, Random &random) const
    {
        if (random.below(2) == 0)
            return page * pageSize + random.below(pageSize);
        const QList<int> &used = m_pages.at(page);
        // The offset is absolute in the file: page 3, position 70 gives 3 * 4096 + 70 = 12358.
        return page * pageSize + used.at(random.below(int(used.size())));
    }

private:
    // One list per page, indexed by page number in the same order as pageRoles.
    QList<QList<int>> m_pages;
};

// Takes the bytes by value, so the caller's array stays intact. XOR with 1 << bit toggles one bit:
// 0x41 with bit 1 becomes 0x43.
QByteArray flipped(QByteArray bytes, int offset, int bit)
{
    bytes[offset] = char(bytes.at(offset) ^ (1 << bit));
    return bytes;
}

// A well-formed image file, so the store meets a real non-Jet format rather than noise.
QByteArray pngBytes()
{
    // A complete 1x1 PNG.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
        0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return QByteArray(reinterpret_cast<const char *>(png), sizeof png);
}

// A small real SQLite database, made in memory and serialized.
QByteArray sqliteBytes()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE WHOART (TID TEXT, PY TEXT); INSERT INTO WHOART VALUES ('0268', 'FT');", nullptr,
                 nullptr, nullptr);
    sqlite3_int64 size = 0;
    // With flags 0, sqlite3_serialize returns a buffer that SQLite allocated. It is copied into
    // the QByteArray before sqlite3_free releases it.
    unsigned char *data = sqlite3_serialize(db, "main", &size, 0);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    sqlite3_free(data);
    sqlite3_close(db);
    return bytes;
}

} // namespace

QByteArray writeSweepFixture(const QString &path)
{
    using jet::Column;
    static const char *const hanzi[] = {"腹", "痛", "流", "产", "先", "兆", "子", "痫", "皮", "疹", "脱", "发"};
    static const char *const words[] = {"ABDOMINAL", "PAIN", "ABORTION", "RASH", "ALOPECIA", "ACNE", "O'BRIEN"};
    jet::Table classes{{"LJXT", {Column::text("SID", 4), Column::text("NAME", 100), Column::text("ENAME", 100)}}, {}};
    for (int i = 0; i < 40; ++i) {
        // Class codes run 0100, 0145, 0190 … up to 100 + 39 * 45 = 1855, zero-padded to four
        // digits.
        const std::string code = QStringLiteral("%1").arg(100 + i * 45, 4, 10, QLatin1Char('0')).toStdString();
        classes.rows.push_back({code, std::string(hanzi[i % 12]) + hanzi[(i + 5) % 12] + "损害",
                                std::string(words[i % 7]) + " DISORDERS"});
    }
    jet::Table reactions{{"WHOART",
                          {Column::text("TID", 4), Column::text("PY", 50), Column::text("NAME", 100),
                           Column::text("ENAME", 100), Column::text("SID1", 4), Column::text("SID2", 4),
                           Column::text("SID3", 4)}},
                         {}};
    // A fixed seed keeps the 400 reactions, and so the fixture's bytes, the same on every run.
    Random random(20240611);
    for (int i = 0; i < 400; ++i) {
        std::string py;
        std::string name;
        // Each reaction gets 2 to 5 characters. Its PY letter for character c is 'A' + (c * 7) mod
        // 26, so c = 5 gives 35 mod 26 = 9, which is 'J'.
        const int length = 2 + random.below(4);
        for (int k = 0; k < length; ++k) {
            const int c = random.below(12);
            py += char('A' + (c * 7) % 26);
            name += hanzi[c];
        }
        std::string english = words[random.below(7)];
        english += ' ';
        english += words[random.below(7)];
        jet::Row row{QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')).toStdString(), py, name, english,
                     *classes.rows[std::size_t(random.below(40))][0], std::nullopt, std::nullopt};
        if (random.below(2))
            row[5] = *classes.rows[std::size_t(random.below(40))][0];
        // About one reaction in three gets an empty-string SID3 instead of a null one.
        if (random.below(3) == 0)
            row[6] = std::string();
        reactions.rows.push_back(std::move(row));
    }
    jet::Jet4Writer::write(path.toStdString(), {reactions, classes});
    QFile file(path);
    // An unreadable output gives an empty array, which callers get instead of the fixture bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<DamagedCopy> damagedCopies(const QByteArray &good)
{
    QList<DamagedCopy> copies;
    const QList<PageRole> roles = pageRoles(good);
    const UsedOffsets used(good);
    const int pages = int(roles.size());
    auto add = [&copies](const QString &name, const QByteArray &bytes) {
        DamagedCopy copy;
        copy.name = name;
        copy.bytes = bytes;
        copies.append(copy);
    };

    // Single bit flips, by the kind of page they hit.
    const QList<QPair<PageRole, int>> flipsPerRole{{PageRole::Header, 120},          {PageRole::CatalogDefinition, 120},
                                                   {PageRole::CatalogData, 120},     {PageRole::TableDefinition, 150},
                                                   {PageRole::TableData, 150},       {PageRole::LongValues, 100},
                                                   {PageRole::Map, 100}};
    for (const auto &[role, count] : flipsPerRole) {
        QList<int> candidates;
        for (int page = 0; page < pages; ++page) {
            if (roles.at(page) == role)
                candidates.append(page);
        }
        // Each role has its own seed, so changing one role's count or pages leaves the other
        // roles' copies unchanged.
        Random random(0x5eed0000u + std::uint64_t(role));
        // A role with no pages in this file adds no copies at all.
        for (int i = 0; candidates.size() > 0 && i < count; ++i) {
            const int page = candidates.at(random.below(int(candidates.size())));
            const int offset = used.offsetOnPage(page, random);
            // Every single flip starts again from the good bytes, so each copy differs from the
            // original in exactly one bit.
            add(QStringLiteral("flip-%1-%2").arg(roleName(role)).arg(i), flipped(good, offset, random.below(8)));
        }
    }

    // Several flips anywhere at once.
    Random scattered(0x5ca77e7);
    for (int i = 0; i < 150; ++i) {
        QByteArray bytes = good;
        // Between 2 and 16 flips, each on a page chosen uniformly. Later flips can land on the
        // same bit and undo earlier ones.
        const int flips = 2 + scattered.below(15);
        for (int k = 0; k < flips; ++k) {
            const int page = scattered.below(pages);
            bytes = flipped(bytes, used.offsetOnPage(page, scattered), scattered.below(8));
        }
        add(QStringLiteral("flips-%1").arg(i), bytes);
    }

    // Runs of random bytes.
    Random runs(0xb17e5);
    for (int i = 0; i < 100; ++i) {
        QByteArray bytes = good;
        // Runs are 1 to 64 bytes long. The loop stops at the end of the file, so a run starting
        // near the end comes out shorter.
        const int length = 1 + runs.below(64);
        const int start = used.offsetOnPage(runs.below(pages), runs);
        for (int k = 0; k < length && start + k < bytes.size(); ++k)
            bytes[start + k] = char(runs.below(256));
        add(QStringLiteral("bytes-%1").arg(i), bytes);
    }

    // Cut short at every page boundary and between them.
    for (int page = 0; page < pages; ++page)
        add(QStringLiteral("cut-at-page-%1").arg(page), good.left(page * pageSize));
    Random cuts(0xc075);
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("cut-%1").arg(i), good.left(1 + cuts.below(int(good.size()) - 1)));

    // Whole pages wiped, filled or replaced by another page.
    for (int page = 0; page < pages; ++page) {
        // QByteArray(good) makes a fresh copy before replace changes it. Each wipe covers exactly
        // one 4096-byte page.
        add(QStringLiteral("zero-page-%1").arg(page), QByteArray(good).replace(page * pageSize, pageSize, QByteArray(pageSize, '\0')));
        add(QStringLiteral("ff-page-%1").arg(page), QByteArray(good).replace(page * pageSize, pageSize, QByteArray(pageSize, '\xff')));
        // Free-space maps and the like are not read at all; everything else is.
        if (roles.at(page) != PageRole::Map) {
            // These are the zero and ff copies just added for this page.
            copies[copies.size() - 1].mustBeReported = true;
            copies[copies.size() - 2].mustBeReported = true;
        }
    }
    Random swaps(0x5a95);
    for (int i = 0; i < 20; ++i) {
        // from and to can be equal, which gives a copy identical to the good file.
        const int from = swaps.below(pages);
        const int to = swaps.below(pages);
        add(QStringLiteral("page-%1-over-%2").arg(from).arg(to),
            QByteArray(good).replace(to * pageSize, pageSize, good.mid(from * pageSize, pageSize)));
    }
    // A file that grows far beyond its pages: a hole of zeros after them.
    {
        DamagedCopy copy;
        copy.name = QStringLiteral("sparse-tail");
        copy.bytes = good;
        // 256 << 20 is 268435456 bytes (256 MiB); materialize extends the written bytes to this
        // size.
        copy.sparseSize = qint64(256) << 20;
        copies.append(copy);
    }

    // Things that are no Jet file at all.
    add(QStringLiteral("empty-file"), QByteArray(""));
    add(QStringLiteral("png"), pngBytes());
    add(QStringLiteral("text"), QByteArray("table WHOART\ncolumn TID text 4\nrow\t0268\n"));
    add(QStringLiteral("sqlite"), sqliteBytes());
    add(QStringLiteral("one-page"), good.left(pageSize));
    for (const auto &[name, kind, target] :
         {std::tuple{QStringLiteral("directory"), DamagedCopy::Kind::Directory, QString()},
          std::tuple{QStringLiteral("missing"), DamagedCopy::Kind::Missing, QString()},
          std::tuple{QStringLiteral("fifo"), DamagedCopy::Kind::Fifo, QString()},
          std::tuple{QStringLiteral("link-to-device"), DamagedCopy::Kind::Link, QStringLiteral("/dev/zero")},
          std::tuple{QStringLiteral("link-loop"), DamagedCopy::Kind::Link, QStringLiteral("ADR.mdb")},
          std::tuple{QStringLiteral("link-nowhere"), DamagedCopy::Kind::Link, QStringLiteral("no-such-file")}}) {
        DamagedCopy copy;
        copy.name = name;
        copy.kind = kind;
        copy.linkTarget = target;
        copies.append(copy);
    }
    DamagedCopy unreadable;
    unreadable.name = QStringLiteral("unreadable");
    unreadable.kind = DamagedCopy::Kind::Unreadable;
    // The bytes are intact, so only the mode set in materialize makes this copy fail.
    unreadable.bytes = good;
    copies.append(unreadable);
    return copies;
}

bool materialize(const DamagedCopy &copy, const QString &folder, QString *why)
{
    // The folder is created first for every kind, including Missing.
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    // Each kind ends up under this one name, so a folder should hold one copy at a time.
    const QString path = QDir(folder).filePath(QStringLiteral("ADR.mdb"));
    switch (copy.kind) {
    case DamagedCopy::Kind::Missing:
        return true;
    case DamagedCopy::Kind::Directory:
        if (!QDir().mkpath(path)) {
            *why = QStringLiteral("cannot make the folder %1").arg(path);
            return false;
        }
        return true;
    case DamagedCopy::Kind::Fifo:
        // The pipe has no writer, so a reader that opens it for reading can block there.
        if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0) {
            *why = QStringLiteral("cannot make the pipe %1").arg(path);
            return false;
        }
        return true;
    case DamagedCopy::Kind::Link:
        // A relative target resolves against the folder that holds the link, not the working
        // directory.
        if (::symlink(QFile::encodeName(copy.linkTarget).constData(), QFile::encodeName(path).constData()) != 0) {
            *why = QStringLiteral("cannot make the link %1").arg(path);
            return false;
        }
        return true;
    case DamagedCopy::Kind::File:
    case DamagedCopy::Kind::Unreadable:
        break;
    }
    QFile file(path);
    // Truncate drops any earlier contents. A short write counts as failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(copy.bytes) != copy.bytes.size()) {
        *why = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // Growing the file with resize adds zero bytes past the written ones.
    if (copy.sparseSize > 0 && !file.resize(copy.sparseSize)) {
        *why = QStringLiteral("cannot extend %1").arg(path);
        return false;
    }
    file.close();
    // The mode is set to 0 only after the file is written and closed.
    if (copy.kind == DamagedCopy::Kind::Unreadable && ::chmod(QFile::encodeName(path).constData(), 0) != 0) {
        *why = QStringLiteral("cannot make %1 unreadable").arg(path);
        return false;
    }
    return true;
}

} // namespace robustness
