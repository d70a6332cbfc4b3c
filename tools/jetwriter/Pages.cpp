/*
 * Holds the file's pages and writes rows onto data pages, keeping the page header's free-space
 * count, row count and row offset table current. Callers check rowFits before putRow, which does
 * no check of its own.
 */
#include "Pages.h"

#include "TableSpec.h"

#include <algorithm>

namespace jet::detail {

using namespace format;

std::uint32_t PageFile::allocate()
{
    // kMaxPages is 2 GB divided by 4096-byte pages: 524288 pages.
    if (m_pages.size() >= kMaxPages)
        throw Error("the database would grow beyond 2 GB, the most a Jet 4 file can hold");
    m_pages.emplace_back();
    m_pages.back().fill(0);
    return static_cast<std::uint32_t>(m_pages.size() - 1);
}

namespace {

std::uint16_t get16(const Page& page, std::size_t offset)
{
    return static_cast<std::uint16_t>(page[offset] | (page[offset + 1] << 8));
}

} // namespace

void initDataPage(Page& page, std::uint32_t owner)
{
    page.fill(0);
    page[0] = kDataPage;
    page[1] = 0x01;
    put16(&page[kDataFreeSpaceOffset], static_cast<std::uint16_t>(kPageSize - kDataRowTableOffset));
    put32(&page[kDataOwnerOffset], owner);
}

std::uint16_t rowCount(const Page& page)
{
    return get16(page, kDataRowCountOffset);
}

bool rowFits(const Page& page, std::size_t rowSize)
{
    // The extra 2 bytes are the row's entry in the offset table.
    return rowCount(page) < kMaxRowsPerPage && get16(page, kDataFreeSpaceOffset) >= rowSize + 2;
}

std::uint16_t putRow(Page& page, std::span<const std::uint8_t> row)
{
    const std::uint16_t count = rowCount(page);
    // The row put last is the lowest on the page, so the new row ends where that one starts.
    const std::size_t top = count == 0 ? kPageSize : get16(page, kDataRowTableOffset + 2 * (count - 1u));
    const std::size_t start = top - row.size();
    std::copy(row.begin(), row.end(), page.begin() + static_cast<std::ptrdiff_t>(start));
    put16(&page[kDataRowTableOffset + 2u * count], static_cast<std::uint16_t>(start));
    put16(&page[kDataRowCountOffset], static_cast<std::uint16_t>(count + 1));
    // Example: a 100-byte row on an empty page starts at 3996 and leaves 3996 - 16 = 3980 bytes
    // free.
    put16(&page[kDataFreeSpaceOffset], static_cast<std::uint16_t>(start - (kDataRowTableOffset + 2u * (count + 1u))));
    return count;
}

} // namespace jet::detail
