/*
 * Reads one table's memo text from the 12-byte header that lies in a row. The header's flags
 * choose among three forms: text kept in the row itself, a single long-value row, or a chain of
 * rows in which each row starts with a 4-byte pointer to the next. Each long-value row is claimed
 * through take(), which records it in m_owners with the number of the value reading it. A repeat
 * within one value is therefore a loop, and a repeat across values is shared storage. row() checks
 * the page bounds, the page kind, the LVAL owner and the row count before it returns libmdb's
 * bytes.
 */
#include "platform/db/jet/LongValues.h"

#include "platform/db/jet/JetFile.h"
#include "platform/db/jet/JetFormat.h"
#include "platform/db/jet/JetText.h"

#include <cstring>

namespace velistra::db::jetread {

namespace {

// The header in the row: the length with its flags, then where the text is.
constexpr std::size_t headerSize = 12;
constexpr quint32 inlineValue = 0x80000000u;
constexpr quint32 onePageValue = 0x40000000u;
constexpr quint32 flagsMask = 0xff000000u;
// Each link of a chain starts with the pointer to the next.
constexpr std::size_t linkSize = 4;

} // namespace

LongValues::LongValues(const JetFile &file, QString table)
    : m_file(file)
    , m_mdb(file.mdb())
    , m_table(std::move(table))
{
}

void LongValues::damaged(const QString &why) const
{
    m_file.damaged(m_table, why);
}

bool LongValues::text(const unsigned char *header, std::size_t size, std::string &out)
{
    if (size == 0) {
        out.clear();
        return true;
    }
    if (size < headerSize)
        return false;
    // The top byte holds flags and the low 24 bits hold the length. For example, 0x40000010 is a
    // one-page value of 16 bytes.
    const quint32 length = get32(header);
    if (length & inlineValue) {
        decodeJetText(header + headerSize, size - headerSize, out);
        return true;
    }
    // Only no flag or the one-page flag alone gets past this point; the inline bit was dealt with
    // above.
    if ((length & flagsMask) != 0 && (length & flagsMask) != onePageValue)
        damaged(QStringLiteral("a long text value cannot be read"));

    const quint32 pointer = get32(header + 4);
    const quint32 total = length & ~flagsMask;
    // Counted before any row is claimed, so every value has its own number, starting at 1, for
    // take() to compare against.
    ++m_valuesRead;
    if (length & onePageValue) {
        take(pointer);
        const Row stored = row(pointer);
        if (stored.size < total)
            damaged(QStringLiteral("a long text value does not match its length"));
        // A stored row longer than the declared length is accepted, and only its first total bytes
        // are decoded.
        decodeJetText(stored.bytes, total, out);
        return true;
    }
    m_value.clear();
    quint32 link = pointer;
    while (m_value.size() < total) {
        if (link == 0)
            damaged(QStringLiteral("a long text value ends before its length"));
        take(link);
        const Row stored = row(link);
        // Each link must add at least one byte and must not overshoot the length. Together with
        // take(), this keeps the loop bounded by the value's length.
        if (stored.size <= linkSize || m_value.size() + stored.size - linkSize > total)
            damaged(QStringLiteral("a long text value does not match its length"));
        m_value.insert(m_value.end(), stored.bytes + linkSize, stored.bytes + stored.size);
        // The next link is the pointer in the first four bytes of this one; a zero before the
        // length is reached ends the value early and counts as damage.
        link = get32(stored.bytes);
    }
    decodeJetText(m_value.data(), m_value.size(), out);
    return true;
}

void LongValues::take(quint32 pointer)
{
    const auto [owner, first] = m_owners.try_emplace(pointer, m_valuesRead);
    if (first)
        return;
    // If the earlier claim was made by this same value, the chain has come back to a row it
    // already used.
    if (owner->second == m_valuesRead)
        damaged(QStringLiteral("a long text value runs in circles"));
    damaged(QStringLiteral("a long text value shares its storage with another"));
}

LongValues::Row LongValues::row(quint32 pointer) const
{
    // A pointer packs the page above its low byte and the row number in that byte. For example,
    // 0x0305 is page 3, row 5.
    if ((pointer >> 8) >= m_file.pageCount())
        damaged(QStringLiteral("a long text value lies outside the file"));
    void *page = nullptr;
    int start = 0;
    size_t size = 0;
    if (mdb_find_pg_row(m_mdb, int(pointer), &page, &start, &size) != 0)
        damaged(QStringLiteral("a long text value cannot be found"));
    const auto *bytes = static_cast<const unsigned char *>(page);
    if (bytes[0] != dataPage || std::memcmp(bytes + dataOwnerOffset, longValueOwner, sizeof longValueOwner) != 0)
        damaged(QStringLiteral("a long text value lies on a page that holds something else"));
    // The row number must be below the page's own row count.
    if ((pointer & 0xff) >= get16(bytes + dataRowCountOffset))
        damaged(QStringLiteral("a long text value cannot be found"));
    return {bytes + start, size};
}

} // namespace velistra::db::jetread
