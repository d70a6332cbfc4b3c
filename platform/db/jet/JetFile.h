#pragma once

#include <QString>

#include <mdbtools.h>

#include <memory>

namespace velistra::db::jetread {

// When the open file was last written, and its size; a change between two
// looks means someone wrote to it in between.
struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// The open file: libmdb's handle, held from opening until it goes, and
// what the other steps need to know of the file as it now is.
class JetFile
{
public:
    // Opens the file read-only through libmdb. Raises EDatabaseError.
    explicit JetFile(const QString &path);
    ~JetFile();
    JetFile(const JetFile &) = delete;
    JetFile &operator=(const JetFile &) = delete;

    MdbHandle *mdb() const { return m_mdb.get(); }
    const QString &path() const { return m_path; }
    quint64 pageCount() const { return m_pageCount; }
    qint64 size() const;

    // Looks at the open file as it now is: its size, and the header checks
    // made on the header read through this handle, which may not be the
    // file that the path names by now. Raises EDatabaseError.
    FileStamp refresh();
    FileStamp stamp() const;

    // Raises EDatabaseError: the file is damaged, in that table if one is named.
    [[noreturn]] void damaged(const QString &table, const QString &why) const;

private:
    struct HandleCloser
    {
        void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
    };

    int descriptor() const;

    QString m_path;
    quint64 m_pageCount = 0;
    quint32 m_openedKey = 0;
    std::unique_ptr<MdbHandle, HandleCloser> m_mdb;
};

} // namespace velistra::db::jetread
