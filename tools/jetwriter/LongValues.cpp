/*
 * Places memo data for one column. keptInline decides whether a value stays in the row, and
 * inlineLongValue builds that in-row cell. Otherwise LongValuePages::store writes the value onto
 * long-value pages taken from the shared PageFile and fills the cell with a 12-byte header that
 * points at it; only the newest page in m_pages is reused for later values.
 */
#include "LongValues.h"

#include <algorithm>
#include <cassert>

namespace jet::detail {

using namespace format;

namespace {

// Room for data in one chain segment once its 4-byte link is taken: 4076 - 4 = 4072 bytes.
constexpr std::size_t kMaxSegmentData = kMaxLongValueRow - kChainLinkSize;

void putHeader(std::vector<std::uint8_t>& cell, std::size_t length, LongValueStorageFlag storage, std::uint32_t firstRow)
{
    // A larger length would overwrite the storage flag that shares the same 32-bit word.
    assert(length <= 0xFFFFFF); // the top byte is the storage flag
    cell.clear();
    append32(cell, static_cast<std::uint32_t>(length) | (std::uint32_t{storage} << 24));
    append32(cell, firstRow);
    append32(cell, 0);
}

} // namespace

bool keptInline(std::size_t storedBytes, std::size_t roomInRow)
{
    return storedBytes <= kMaxInlineLongValue && storedBytes <= roomInRow;
}

void inlineLongValue(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& cell)
{
    putHeader(cell, data.size(), kLongValueInline, 0);
    cell.insert(cell.end(), data.begin(), data.end());
}

void LongValuePages::store(PageFile& file, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& cell)
{
    // A value of exactly 4076 bytes still takes one row; 4077 bytes become a chain of 4072 and 5.
    if (data.size() <= kMaxLongValueRow)
        putHeader(cell, data.size(), kLongValueOnePage, storeOnOnePage(file, data));
    else
        putHeader(cell, data.size(), kLongValueChain, storeAsChain(file, data));
}

std::uint32_t LongValuePages::storeOnOnePage(PageFile& file, std::span<const std::uint8_t> data)
{
    const std::uint32_t page = pageWithRoomFor(file, data.size());
    return rowPointer(page, putRow(file[page], data));
}

// Each segment links to the next, so the page of the next one is taken before a segment is written.
std::uint32_t LongValuePages::storeAsChain(PageFile& file, std::span<const std::uint8_t> data)
{
    std::span<const std::uint8_t> rest = data;
    std::uint32_t page = pageWithRoomFor(file, std::min(rest.size(), kMaxSegmentData) + kChainLinkSize);
    // The first segment's row number is the page's current row count, which is the number putRow
    // gives it below.
    const std::uint32_t first = rowPointer(page, rowCount(file[page]));
    while (!rest.empty()) {
        const std::span<const std::uint8_t> chunk = rest.first(std::min(rest.size(), kMaxSegmentData));
        rest = rest.subspan(chunk.size());
        // Every later segment goes to a fresh page, so its row there is always 0; the last segment
        // links to 0.
        const std::uint32_t nextPage = rest.empty() ? 0 : newPage(file);
        m_segment.clear();
        append32(m_segment, rest.empty() ? 0 : rowPointer(nextPage, 0));
        m_segment.insert(m_segment.end(), chunk.begin(), chunk.end());
        putRow(file[page], m_segment);
        page = nextPage;
    }
    return first;
}

std::uint32_t LongValuePages::pageWithRoomFor(PageFile& file, std::size_t rowSize)
{
    // Only the newest page is tried; earlier pages with leftover room are never revisited.
    if (!m_pages.empty() && rowFits(file[m_pages.back()], rowSize))
        return m_pages.back();
    return newPage(file);
}

std::uint32_t LongValuePages::newPage(PageFile& file)
{
    const std::uint32_t page = file.allocate();
    initDataPage(file[page], kLongValueOwner);
    m_pages.push_back(page);
    return page;
}

} // namespace jet::detail
