#pragma once

#include <QString>

#include <mdbtools.h>

#include <memory>

namespace velistra::db::jetread {

class PageStream;

// The open file's size and times; a change between two looks means someone
// wrote to it in between. A writer can set the modification time back, but
// not the change time: the kernel sets that on every write.
struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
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

    // Starts a read of the open file as it now is: its size, and the header
    // checks made on the header read through this handle, which may not be
    // the file that the path names by now. Every page read from here on is
    // logged. Raises EDatabaseError.
    FileStamp refresh();
    // True when the file is no longer as it was at `before`, from refresh():
    // its size or times moved, or a page read since then holds other bytes
    // now, or held other bytes the second time it was read.
    bool changedSince(const FileStamp &before) const;
    // libmdb asked for a page at or past the file's end since refresh(),
    // and was refused it.
    bool refusedPastEnd() const;

    // Raises EDatabaseError: the file is damaged, in that table if one is named.
    [[noreturn]] void damaged(const QString &table, const QString &why) const;
    // Raises EDatabaseError: the file was written to while it was being read.
    [[noreturn]] void writtenMeanwhile() const;

private:
    FileStamp stamp() const;
    // A stamp taken once the clock that stamps changes has moved past the
    // file's last change, so that any later change shows in it.
    FileStamp settledStamp() const;

    struct HandleCloser
    {
        void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
    };

    int descriptor() const;

    QString m_path;
    quint64 m_pageCount = 0;
    quint32 m_openedKey = 0;
    // Declared before the handle: libmdb closes the stream when the handle
    // goes, and the stream must be there until then.
    std::unique_ptr<PageStream> m_pages;
    std::unique_ptr<MdbHandle, HandleCloser> m_mdb;
};

} // namespace velistra::db::jetread
