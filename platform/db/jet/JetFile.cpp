#include "platform/db/jet/JetFile.h"

#include "platform/db/jet/HeaderCheck.h"
#include "platform/db/jet/JetFormat.h"
#include "platform/db/jet/JetHeader.h"
#include "platform/db/jet/JetDatabaseReader.h"
#include "platform/db/jet/PageStream.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace velistra::db::jetread {

namespace {

// Dates as text, the same on every machine whatever its locale.
constexpr char dateFormat[] = "%Y-%m-%d %H:%M:%S";
// How long to wait for a file that is being written to to stand still
// before a read starts, in steps of a millisecond.
constexpr int mostSettlingWaits = 20;

// libmdb picks its text encoding from the environment when a file is
// opened; column names must arrive as UTF-8 whatever the user has set, so
// the handle's converters are replaced before any name is read.
void useUtf8(MdbHandle *mdb, const QString &path)
{
    mdb_iconv_close(mdb);
    mdb->iconv_in = iconv_open("UTF-8", "UCS-2LE");
    mdb->iconv_out = iconv_open("UCS-2LE", "UTF-8");
    if (mdb->iconv_in == reinterpret_cast<iconv_t>(-1) || mdb->iconv_out == reinterpret_cast<iconv_t>(-1))
        raise(QStringLiteral("Cannot read %1: no UTF-8 text conversion is available.").arg(quoted(path)));
}

} // namespace

JetFile::JetFile(const QString &path)
    : m_path(path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    m_mdb.reset(mdb_open(nativePath.constData(), MDB_NOFLAGS));
    if (!m_mdb)
        raise(QStringLiteral("The database file %1 cannot be read as a Jet 4.0 database.").arg(quoted(path)));
    if (m_mdb->f == nullptr || m_mdb->f->stream == nullptr || m_mdb->f->jet_version != MDB_VER_JET4)
        raise(QStringLiteral("The database file %1 is not a Jet 4.0 database.").arg(quoted(path)));
    // Every page is fetched from the file itself, through a stream that
    // logs it: a page kept from an earlier look may since have been written
    // over.
    m_pages = std::make_unique<PageStream>(std::exchange(m_mdb->f->stream, nullptr));
    m_mdb->f->stream = m_pages->begin(0);
    useUtf8(m_mdb.get(), path);
    mdb_set_date_fmt(m_mdb.get(), dateFormat);
    mdb_set_shortdate_fmt(m_mdb.get(), dateFormat);
    m_openedKey = m_mdb->f->db_key;
}

JetFile::~JetFile() = default;

FileStamp JetFile::refresh()
{
    const FileStamp now = settledStamp();
    QByteArray header(pageSize, Qt::Uninitialized);
    const ssize_t got = ::pread(descriptor(), header.data(), std::size_t(pageSize), 0);
    if (got < 0)
        raise(QStringLiteral("Cannot read the database file %1: %2.").arg(quoted(m_path), qt_error_string(errno)));
    header.truncate(qsizetype(got));
    checkHeader(m_path, header, now.size);
    // libmdb unmasks every page with the key it read when it opened
    // the file; a file written over with another key would read as noise.
    if (JetHeader(header).databaseKey() != m_openedKey)
        raise(QStringLiteral("The database file %1 was written over with another database since it was opened.")
                  .arg(quoted(m_path)));
    m_pageCount = quint64(now.size / pageSize);
    m_mdb->cur_pg = 0;
    m_mdb->f->stream = nullptr;
    m_mdb->f->stream = m_pages->begin(now.size);
    return now;
}

bool JetFile::changedSince(const FileStamp &before) const
{
    return !(stamp() == before) || !m_pages->unchanged();
}

bool JetFile::refusedPastEnd() const
{
    return m_pages->refusedPastEnd();
}

FileStamp JetFile::settledStamp() const
{
    // The kernel stamps a change with a clock that moves in ticks of a few
    // milliseconds: a second change within the tick of the first leaves the
    // change time as it was.
    for (int waits = 0;; ++waits) {
        const FileStamp now = stamp();
        timespec tick{};
        clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        if (std::pair(now.changedSeconds, now.changedNanoseconds) < std::pair(qint64(tick.tv_sec), qint64(tick.tv_nsec)))
            return now;
        if (waits == mostSettlingWaits)
            writtenMeanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FileStamp JetFile::stamp() const
{
    struct stat status{};
    if (::fstat(descriptor(), &status) != 0)
        raise(QStringLiteral("Cannot read the database file %1: %2.").arg(quoted(m_path), qt_error_string(errno)));
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec),
            qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec)};
}

void JetFile::damaged(const QString &table, const QString &why) const
{
    if (table.isEmpty())
        raise(QStringLiteral("The database file %1 is damaged: %2.").arg(quoted(m_path), why));
    raise(QStringLiteral("The database file %1 is damaged: table '%2': %3.")
              .arg(quoted(m_path), printableName(table), why));
}

void JetFile::writtenMeanwhile() const
{
    raise(QStringLiteral("The database file %1 was written to while it was being read.").arg(quoted(m_path)));
}

qint64 JetFile::size() const
{
    return qint64(m_pageCount) * pageSize;
}

int JetFile::descriptor() const
{
    return m_pages->descriptor();
}

} // namespace velistra::db::jetread
