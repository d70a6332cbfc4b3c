/*
 * Validates a database file's first page in a fixed order, raising a message naming the file:
 * empty, not Jet, wrong version, cut short, password. checkFileAt first rules out paths that are
 * missing or are not regular readable files, then reads one page and hands it here.
 */
#include "platform/db/jet/HeaderCheck.h"

#include "platform/db/jet/JetFormat.h"
#include "platform/db/jet/JetHeader.h"

#include <QFile>
#include <QFileInfo>

namespace velistra::db::jetread {

namespace {

constexpr int versionOffset = 0x14;
constexpr char jetMagic[] = "Standard Jet DB";
constexpr char aceMagic[] = "Standard ACE DB";
constexpr int magicOffset = 4;

// Turns the version byte into words for the message when it is not the one accepted.
QString versionName(unsigned char version)
{
    switch (version) {
    case 0x00: return QStringLiteral("a Jet 3 (Access 97) database");
    case 0x02: return QStringLiteral("an Access 2007 database");
    case 0x03: return QStringLiteral("an Access 2010 database");
    case 0x04: return QStringLiteral("an Access 2013 database");
    case 0x05: return QStringLiteral("an Access 2016 database");
    case 0x06: return QStringLiteral("an Access 2019 database");
    default: return QStringLiteral("a database of unknown version %1").arg(version);
    }
}

} // namespace

void checkHeader(const QString &path, const QByteArray &header, qint64 size)
{
    if (header.isEmpty())
        raise(QStringLiteral("The file %1 is empty, not a Jet database.").arg(quoted(path)));

    // The magic is compared over sizeof bytes, so its terminating NUL must be in the header too.
    const bool pageZero = header.at(0) == 0;
    const QByteArray magic = header.mid(magicOffset, int(sizeof jetMagic));
    const bool jet = magic == QByteArray(jetMagic, sizeof jetMagic);
    const bool ace = magic == QByteArray(aceMagic, sizeof aceMagic);
    // The size test keeps the at() below within the header.
    if (!pageZero || !(jet || ace) || header.size() <= versionOffset)
        raise(QStringLiteral("The file %1 is not a Jet database.").arg(quoted(path)));

    const auto version = static_cast<unsigned char>(header.at(versionOffset));
    // An ACE file is refused even when its version byte equals Jet 4's, and named as Access 2007
    // or later.
    if (version != MDB_VER_JET4 || ace) {
        const QString kind = ace && version == MDB_VER_JET4 ? QStringLiteral("an Access 2007 or later database")
                                                            : versionName(version);
        raise(QStringLiteral("The file %1 is %2; only Jet 4.0 (Access 2000-2003) databases can be opened.")
                  .arg(quoted(path), kind));
    }
    // Checked only after the version, so a short file of another version gets the version message;
    // the file size must be a whole number of pages.
    if (header.size() < pageSize || size % pageSize != 0)
        raise(QStringLiteral("The database file %1 is damaged: it is cut short.").arg(quoted(path)));
    if (JetHeader(header).hasDatabasePassword()) {
        raise(QStringLiteral("The database file %1 is protected by a database password; it can be opened only "
                             "without one.")
                  .arg(quoted(path)));
    }
}

void checkFileAt(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        raise(QStringLiteral("Could not find the database file %1.").arg(quoted(path)));
    if (info.isDir())
        raise(QStringLiteral("%1 is a directory, not a database file.").arg(quoted(path)));
    if (!info.isFile())
        raise(QStringLiteral("%1 is not a regular file, not a database file.").arg(quoted(path)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(QStringLiteral("Cannot open the database file %1: %2.").arg(quoted(path), file.errorString()));
    const QByteArray header = file.read(pageSize);
    // read may give fewer bytes than a page; an empty result without an error is a zero-length
    // file, which checkHeader reports as empty.
    if (header.isEmpty() && file.error() != QFileDevice::NoError)
        raise(QStringLiteral("Cannot read the database file %1: %2.").arg(quoted(path), file.errorString()));
    checkHeader(path, header, file.size());
}

} // namespace velistra::db::jetread
