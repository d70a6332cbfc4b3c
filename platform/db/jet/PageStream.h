#pragma once

#include "platform/db/jet/JetFormat.h"

#include <array>
#include <cstdio>
#include <unordered_map>

namespace velistra::db::jetread {

// The stream through which libmdb reads the open file's pages. It stands
// in for the stdio stream libmdb opened, and keeps a log of every page
// read since the last begin(): which page, and a keyed hash of its bytes.
// Afterwards, unchanged() reads those pages again, so a read can tell
// whether the pages it used still hold what it read, whatever a writer did
// to the file's times. A page at or past the file's end is refused, so that
// libmdb never reads an end-of-file as a page of zeros.
class PageStream
{
public:
    // Takes over `file`, the stream libmdb opened, and closes it when it goes.
    explicit PageStream(FILE *file);
    ~PageStream();
    PageStream(const PageStream &) = delete;
    PageStream &operator=(const PageStream &) = delete;

    int descriptor() const { return m_descriptor; }

    // A new read starts: the file is `size` bytes long now, and the log is
    // cleared. Returns the stream libmdb is to read through for it, in
    // place of the one it had: a new one each time, so that no byte kept
    // in a stream's buffer from an earlier read is handed out unlogged.
    // libmdb closes the last one it was given.
    FILE *begin(qint64 size);
    // True when every page read since begin() still holds what was read,
    // and no page read twice in between differed.
    bool unchanged() const;
    // A page at or past the file's end was asked for since begin().
    bool refusedPastEnd() const { return m_refusedPastEnd; }

private:
    static ssize_t readFunction(void *cookie, char *buffer, size_t size);
    static int seekFunction(void *cookie, off64_t *offset, int whence);
    static int closeFunction(void *cookie);
    FILE *newStream();

    ssize_t read(char *buffer, size_t size);
    std::size_t hashOf(const char *bytes, std::size_t size) const;

    FILE *m_file = nullptr;
    FILE *m_stream = nullptr;
    // One page: stdio then comes here for each page libmdb reads, and for
    // nothing more.
    std::array<char, pageSize> m_buffer{};
    int m_descriptor = -1;
    qint64 m_size = 0;
    qint64 m_position = 0;
    std::size_t m_seed = 0;
    std::unordered_map<qint64, std::size_t> m_pages;
    bool m_changed = false;
    bool m_refusedPastEnd = false;
};

} // namespace velistra::db::jetread
