#include "platform/db/jet/PageStream.h"

#include <QHashFunctions>

#include <array>
#include <cerrno>
#include <random>

#include <unistd.h>

namespace velistra::db::jetread {

namespace {

constexpr int verifyingLooks = 2;

} // namespace

PageStream::PageStream(FILE *file)
    : m_file(file)
    , m_descriptor(fileno(file))
{
    // A seed the file cannot know, so no file can be made whose changed
    // pages hash as the old ones did.
    std::random_device random;
    m_seed = (std::size_t(random()) << 32) ^ random();
}

PageStream::~PageStream()
{
    std::fclose(m_file);
}

FILE *PageStream::newStream()
{
    const cookie_io_functions_t functions{readFunction, nullptr, seekFunction, closeFunction};
    FILE *stream = fopencookie(this, "r", functions);
    if (!stream)
        raise(QStringLiteral("Cannot read the database file: %1.").arg(qt_error_string(errno)));
    // Without a buffer stdio would come here for one byte at a time.
    std::setvbuf(stream, m_buffer.data(), _IOFBF, m_buffer.size());
    return stream;
}

FILE *PageStream::begin(qint64 size)
{
    if (m_stream)
        std::fclose(m_stream);
    m_stream = newStream();
    m_size = size;
    m_position = 0;
    m_pages.clear();
    m_changed = false;
    m_refusedPastEnd = false;
    return m_stream;
}

bool PageStream::unchanged() const
{
    if (m_changed)
        return false;
    // A writer that keeps switching the file between two contents can, by
    // chance, show each page as it was when it was read while the pages
    // together were never one state. Each further look makes that chance
    // a small fraction of what it was.
    std::array<char, pageSize> page;
    for (int look = 0; look < verifyingLooks; ++look) {
        for (const auto &[offset, hash] : m_pages) {
            if (::pread(m_descriptor, page.data(), page.size(), offset) != ssize_t(page.size())
                || hashOf(page.data(), page.size()) != hash)
                return false;
        }
    }
    return true;
}

std::size_t PageStream::hashOf(const char *bytes, std::size_t size) const
{
    return qHashBits(bytes, size, m_seed);
}

ssize_t PageStream::read(char *buffer, size_t size)
{
    if (m_position >= m_size) {
        m_refusedPastEnd = true;
        errno = EINVAL;
        return -1;
    }
    const ssize_t got = ::pread(m_descriptor, buffer, size, m_position);
    if (got < 0)
        return -1;
    // The file ends sooner than when the read began.
    if (std::size_t(got) < size && m_position + got < m_size)
        m_changed = true;
    // stdio reads ahead as it likes; every whole page that arrives is logged.
    for (qint64 offset = (m_position + pageSize - 1) / pageSize * pageSize; offset + pageSize <= m_position + got;
         offset += pageSize) {
        const std::size_t hash = hashOf(buffer + (offset - m_position), std::size_t(pageSize));
        const auto [logged, first] = m_pages.try_emplace(offset, hash);
        if (!first && logged->second != hash)
            m_changed = true;
    }
    m_position += got;
    return got;
}

ssize_t PageStream::readFunction(void *cookie, char *buffer, size_t size)
{
    return static_cast<PageStream *>(cookie)->read(buffer, size);
}

int PageStream::seekFunction(void *cookie, off64_t *offset, int whence)
{
    auto *self = static_cast<PageStream *>(cookie);
    qint64 base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = self->m_position; break;
    // The end as it was when the read began: pages past it are refused.
    case SEEK_END: base = self->m_size; break;
    default: errno = EINVAL; return -1;
    }
    if (base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    self->m_position = base + *offset;
    *offset = self->m_position;
    return 0;
}

int PageStream::closeFunction(void *cookie)
{
    auto *self = static_cast<PageStream *>(cookie);
    self->m_stream = nullptr;
    return 0;
}

} // namespace velistra::db::jetread
