#pragma once

// Layout constants of a Jet 4.0 file and little helpers to put numbers into pages.
// Everything multi-byte is little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jet::format {

inline constexpr std::size_t kPageSize = 4096;
using Page = std::array<std::uint8_t, kPageSize>;

// Jet addresses rows as (page << 8) | row, and files stop at 2 GB.
inline constexpr std::size_t kMaxRowsPerPage = 256;
inline constexpr std::uint32_t kMaxPages = 0x80000000u / kPageSize;

enum PageType : std::uint8_t {
    kDatabaseHeader = 0x00,
    kDataPage = 0x01,
    kTableDefinition = 0x02,
    kUsageBitmap = 0x05,
};

// Page 0
inline constexpr std::size_t kJetVersionOffset = 0x14;
inline constexpr std::uint8_t kJet4 = 0x01;
inline constexpr std::size_t kScrambledOffset = 0x18;
inline constexpr std::size_t kScrambledLength = 128;
inline constexpr std::array<std::uint8_t, 4> kHeaderKey{0xC7, 0xDA, 0x39, 0x6B};
inline constexpr std::size_t kCodePageOffset = 0x3C;
inline constexpr std::size_t kDatabaseKeyOffset = 0x3E;
inline constexpr std::size_t kSortOrderOffset = 0x6E;
inline constexpr std::uint16_t kGeneralSortOrder = 0x0409;
inline constexpr std::uint16_t kCodePage = 1252;

// Data pages
inline constexpr std::size_t kDataFreeSpaceOffset = 2;
inline constexpr std::size_t kDataOwnerOffset = 4;
inline constexpr std::size_t kDataRowCountOffset = 12;
inline constexpr std::size_t kDataRowTableOffset = 14;

// Table definition pages
inline constexpr std::size_t kDefinitionHeaderSize = 8; // also where continuation pages start their data
inline constexpr std::size_t kDefNextPageOffset = 4;
inline constexpr std::size_t kDefLengthOffset = 8;
inline constexpr std::size_t kDefRowCountOffset = 16;
inline constexpr std::size_t kDefAutonumberFlagOffset = 24;
inline constexpr std::size_t kDefTableTypeOffset = 40;
inline constexpr std::size_t kDefMaxColumnsOffset = 41;
inline constexpr std::size_t kDefVarColumnsOffset = 43;
inline constexpr std::size_t kDefColumnCountOffset = 45;
inline constexpr std::size_t kDefIndexCountOffset = 47;
inline constexpr std::size_t kDefRealIndexCountOffset = 51;
inline constexpr std::size_t kDefUsedPagesMapOffset = 55;
inline constexpr std::size_t kDefFreePagesMapOffset = 59;
inline constexpr std::size_t kDefColumnsOffset = 63;
inline constexpr std::uint8_t kUserTable = 0x4E;
inline constexpr std::uint8_t kSystemTable = 0x53;

// Column entries in a table definition
inline constexpr std::size_t kColumnEntrySize = 25;
inline constexpr std::size_t kColTypeOffset = 0;
inline constexpr std::size_t kColNumberOffset = 5;
inline constexpr std::size_t kColVarIndexOffset = 7;
inline constexpr std::size_t kColRowNumberOffset = 9;
inline constexpr std::size_t kColSortOrderOffset = 11;
inline constexpr std::size_t kColFlagsOffset = 15;
inline constexpr std::size_t kColMiscFlagsOffset = 16;
inline constexpr std::size_t kColFixedOffsetOffset = 21;
inline constexpr std::size_t kColLengthOffset = 23;

enum ColumnFlags : std::uint8_t {
    kFixedLength = 0x01,
    kNullable = 0x02,
};
inline constexpr std::uint8_t kCompressedUnicode = 0x01;

enum JetType : std::uint8_t {
    kTypeInteger = 0x03,
    kTypeLong = 0x04,
    kTypeText = 0x0A,
    kTypeOle = 0x0B,
    kTypeMemo = 0x0C,
};

// Long values (memo text): the row holds a 12-byte header - the stored length with the storage in its top
// byte, the place (page << 8 | row) of the first long-value row, four zero bytes - and inline data after it.
inline constexpr std::size_t kLongValueHeaderSize = 12;
enum LongValueStorageFlag : std::uint8_t {
    kLongValueInline = 0x80,
    kLongValueOnePage = 0x40,
    kLongValueChain = 0x00,
};
// Long-value pages are data pages that carry "LVAL" where a table's definition page would be.
inline constexpr std::uint32_t kLongValueOwner = 'L' | ('V' << 8) | ('A' << 16) | (std::uint32_t{'L'} << 24);
// A chain segment starts with the place of the next one; 0 ends the chain.
inline constexpr std::size_t kChainLinkSize = 4;

// Usage maps
inline constexpr std::uint8_t kInlineMap = 0x00;
inline constexpr std::uint8_t kIndirectMap = 0x01;
inline constexpr std::size_t kInlineMapBytes = 64;                             // bitmap bytes after type and start page
inline constexpr std::size_t kBitmapPageHeader = 4;                            // type, 0x01, two zero bytes
inline constexpr std::size_t kPagesPerBitmapPage = (kPageSize - kBitmapPageHeader) * 8;

// Catalog
inline constexpr std::uint32_t kCatalogPage = 2;
inline constexpr std::int16_t kCatalogTypeTable = 1;
inline constexpr std::uint32_t kSystemObjectFlags = 0x80000002u;

inline void put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void append16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void append32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint32_t rowPointer(std::uint32_t page, std::uint32_t row)
{
    return (page << 8) | row;
}

} // namespace jet::format
