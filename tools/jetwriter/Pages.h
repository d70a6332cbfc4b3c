#pragma once

// The pages of the file being made, and how rows are put on a data page.

#include "JetFormat.h"

#include <cstdint>
#include <deque>
#include <span>

namespace jet::detail {

// Rows fill a data page from its end downwards; the row offset table grows from the header upwards.
inline constexpr std::size_t kMaxRowSize = format::kPageSize - format::kDataRowTableOffset - 2;

// Every page of the file, numbered from 0. References to pages stay valid while pages are added.
class PageFile {
public:
    // Adds a page of zeros and returns its number; refuses to grow the file beyond what Jet can address.
    std::uint32_t allocate();
    format::Page& operator[](std::uint32_t number) { return m_pages[number]; }
    std::size_t size() const { return m_pages.size(); }
    auto begin() const { return m_pages.begin(); }
    auto end() const { return m_pages.end(); }

private:
    std::deque<format::Page> m_pages;
};

// An empty data page (type 0x01) whose owner field holds `owner`: a table's definition page, or a marker.
void initDataPage(format::Page& page, std::uint32_t owner);
std::uint16_t rowCount(const format::Page& page);
bool rowFits(const format::Page& page, std::size_t rowSize);
// Puts the row below the rows already on the page and returns its number there.
std::uint16_t putRow(format::Page& page, std::span<const std::uint8_t> row);

} // namespace jet::detail
