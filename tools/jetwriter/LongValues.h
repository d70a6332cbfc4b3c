#pragma once

// Where a memo value goes: into the row, onto one long-value page, or into a chain of them.

#include "Pages.h"

#include <cstdint>
#include <span>
#include <vector>

namespace jet::detail {

// Access keeps a long value in the row up to 64 stored bytes while the row has room for it, and puts at
// most 4076 bytes in one long-value row: what a page holds besides the row's offset and a chain link.
inline constexpr std::size_t kMaxInlineLongValue = 64;
inline constexpr std::size_t kMaxLongValueRow = 4076;

bool keptInline(std::size_t storedBytes, std::size_t roomInRow);

// The row's part of a value kept inline: its header, then the data.
void inlineLongValue(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& cell);

// The long-value pages of one memo column. Values share a page while they fit; each segment of a chain
// after the first starts a page of its own, as Access writes them.
class LongValuePages {
public:
    // Puts the value on long-value pages (one row, or a chain when it is longer than one row takes) and the
    // header that points at it into `cell`.
    void store(PageFile& file, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& cell);
    const std::vector<std::uint32_t>& pages() const { return m_pages; }

private:
    std::uint32_t storeOnOnePage(PageFile& file, std::span<const std::uint8_t> data);
    std::uint32_t storeAsChain(PageFile& file, std::span<const std::uint8_t> data);
    std::uint32_t pageWithRoomFor(PageFile& file, std::size_t rowSize);
    std::uint32_t newPage(PageFile& file);

    std::vector<std::uint32_t> m_pages;
    std::vector<std::uint8_t> m_segment;
};

} // namespace jet::detail
