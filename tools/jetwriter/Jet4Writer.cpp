/*
 * Builds a Jet 4 database file page by page in memory and writes it out at the end. Impl starts
 * with pages for the header, the usage maps and the catalog. addTable records a table and reserves
 * its definition pages. Each addRow encodes the values, places memo text inline or on long-value
 * pages, and appends the row to the data pages of the table added last. save fills in the catalog
 * rows, then the usage-map rows, then each definition, which embeds those map pointers and the row
 * count; it then scrambles the header and writes every page. After save the writer refuses further
 * calls.
 */
#include "Jet4Writer.h"

#include "Internal.h"
#include "JetFormat.h"
#include "LongValues.h"
#include "Pages.h"
#include "RowEncoder.h"
#include "TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <numeric>
#include <set>
#include <system_error>

namespace jet {

using namespace format;
using detail::asciiLower;
using detail::Cell;
using detail::initDataPage;
using detail::kMaxRowSize;
using detail::PageFile;
using detail::putRow;
using detail::rowFits;
using detail::RowEncoder;
using detail::StoredLayout;

namespace {

// Page 0 hides part of itself behind RC4 with a fixed key; applying it twice restores the text.
void rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length)
{
    // The first loop mixes the key into a permutation of 0..255. The second draws one keystream
    // byte per data byte and XORs it in, so the same call both scrambles and restores.
    std::array<std::uint8_t, 256> s{};
    std::iota(s.begin(), s.end(), std::uint8_t{0});
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + key[i % keyLength]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t n = 0; n < length; ++n) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
    }
}

// The first page holds a full kPageSize of the stream, while each continuation page loses
// kDefinitionHeaderSize to its own header. A stream one byte over a page needs 2 pages, and one
// byte over a page plus a full continuation needs 3.
std::size_t definitionPageCount(std::size_t streamSize)
{
    if (streamSize <= kPageSize)
        return 1;
    const std::size_t perContinuation = kPageSize - kDefinitionHeaderSize;
    return 1 + (streamSize - kPageSize + perContinuation - 1) / perContinuation;
}

std::vector<std::uint8_t> utf16Bytes(const std::string& utf8)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t c : utf8ToUtf16(utf8).value_or(std::u16string{}))
        append16(bytes, c);
    return bytes;
}

StoredLayout userLayout(const TableSpec& spec)
{
    std::vector<StoredLayout::Entry> entries;
    for (const Column& column : spec.columns) {
        switch (column.type) {
        case ColumnType::Long: entries.push_back({column.name, kTypeLong, 4, true}); break;
        // Text sizes count characters while stored lengths count UTF-16 bytes, so text 4 gets a
        // length of 8; only Long columns are fixed-width.
        case ColumnType::Text: entries.push_back({column.name, kTypeText, static_cast<std::uint16_t>(column.size * 2), false}); break;
        case ColumnType::Memo: entries.push_back({column.name, kTypeMemo, 0, false}); break;
        }
    }
    return StoredLayout(entries);
}

// The catalog (MSysObjects) carries just the columns readers look up by name.
StoredLayout catalogLayout()
{
    // Names of up to 128 characters take 256 bytes; Id, Type and Flags are the fixed-width
    // columns.
    return StoredLayout({
        {"Id", kTypeLong, 4, true},
        {"Name", kTypeText, 128 * 2, false},
        {"Type", kTypeInteger, 2, true},
        {"Flags", kTypeLong, 4, true},
        {"LvProp", kTypeOle, 0, false},
    });
}

void checkRowSize(std::size_t size)
{
    if (size > kMaxRowSize)
        throw Error("row needs " + std::to_string(size) + " bytes; a Jet page holds rows of at most "
                    + std::to_string(kMaxRowSize));
}

} // namespace

struct Jet4Writer::Impl {
    // A memo column: where its values went that the row does not hold, and the usage maps listing them.
    struct LongValueColumn {
        std::size_t index; // among the table's columns
        detail::LongValuePages pages;
        // Row pointers to this column's own usage maps, filled in by save.
        std::uint32_t usedMap = 0;
        std::uint32_t freeMap = 0;
    };

    struct TableState {
        std::string name;
        std::uint8_t tableType = kUserTable;
        std::vector<Column> columns; // empty for the catalog
        StoredLayout layout;
        std::vector<std::uint32_t> definitionPages;
        std::vector<std::uint32_t> dataPages;
        std::uint32_t rowCount = 0;
        std::vector<LongValueColumn> longValueColumns;
    };

    PageFile pages;
    // A deque keeps references to existing TableStates valid when more tables are pushed.
    std::deque<TableState> tables; // [0] is the catalog
    std::set<std::string> tableNames;
    std::vector<std::uint32_t> mapPages;
    // Per-column buffers reused from row to row; addTable sizes them to the newest table's
    // columns.
    std::vector<Cell> cells;
    detail::ValueEncoder valueEncoder;
    std::vector<std::uint8_t> rowBytes;
    std::vector<std::vector<std::uint8_t>> longTexts; // a row's memo values, one per memo column
    bool saved = false;

    Impl()
    {
        // Pages 0 to 2 are claimed before anything else: page 0 for the header written at save and
        // page 1 for the usage maps, while the catalog's definition lives at kCatalogPage.
        for (int i = 0; i < 3; ++i)
            pages.allocate();
        initDataPage(pages[1], 0); // page 1 holds the usage maps
        mapPages.push_back(1);
        tables.push_back({"MSysObjects", kSystemTable, {}, catalogLayout(), {kCatalogPage}, {}, 0, {}});
        // Seeding the name set keeps user tables from taking the catalog's name.
        tableNames.insert(asciiLower("MSysObjects"));
    }

    void checkOpen() const
    {
        if (saved)
            throw Error("the database has been saved already; start a new writer");
    }

    void appendRow(TableState& table, const std::vector<std::uint8_t>& row)
    {
        checkRowSize(row.size());
        // A new data page opens when the table has none or its last page lacks room, and rows
        // never go back to earlier pages. Each data page is tagged with the table's first
        // definition page.
        if (table.dataPages.empty() || !rowFits(pages[table.dataPages.back()], row.size())) {
            const std::uint32_t page = pages.allocate();
            initDataPage(pages[page], table.definitionPages.front());
            table.dataPages.push_back(page);
        }
        putRow(pages[table.dataPages.back()], row);
        ++table.rowCount;
    }

    // Memo cells come in as their stored text and leave as what the row keeps: the header, followed by
    // the text when that is short and the row has room for it, else pointing at long-value pages. The row's
    // size is checked before any such page is written, so a refused row leaves none behind.
    void placeLongValues(TableState& table, const RowEncoder& encoder)
    {
        if (table.longValueColumns.empty())
            return;
        longTexts.resize(table.longValueColumns.size());
        for (std::size_t k = 0; k < table.longValueColumns.size(); ++k) {
            Cell& cell = cells[table.longValueColumns[k].index];
            if (!cell.null) {
                // Swapping keeps both buffers' capacity for the next row, while the cell gets a
                // zeroed header in place of the text.
                std::swap(cell.bytes, longTexts[k]);
                cell.bytes.assign(kLongValueHeaderSize, 0);
            }
        }
        const std::size_t sizeWithHeadersOnly = encoder.encodedSize(cells);
        checkRowSize(sizeWithHeadersOnly);
        // room is how much the row may still grow. Memo columns earlier in the table get the first
        // claim, so a long first memo can push a later, shorter one out to pages.
        std::size_t room = kMaxRowSize - sizeWithHeadersOnly;
        for (std::size_t k = 0; k < table.longValueColumns.size(); ++k) {
            LongValueColumn& column = table.longValueColumns[k];
            Cell& cell = cells[column.index];
            if (cell.null)
                continue;
            if (detail::keptInline(longTexts[k].size(), room)) {
                detail::inlineLongValue(longTexts[k], cell.bytes);
                room -= longTexts[k].size();
            } else {
                // store fills cell.bytes with a header that points at the pages.
                column.pages.store(pages, longTexts[k], cell.bytes);
            }
        }
    }

    // Usage maps and other bookkeeping rows live on pages no table claims.
    std::uint32_t placeMapRow(const std::vector<std::uint8_t>& row)
    {
        if (!rowFits(pages[mapPages.back()], row.size())) {
            const std::uint32_t page = pages.allocate();
            initDataPage(pages[page], 0);
            mapPages.push_back(page);
        }
        // Returns a pointer to the row's slot, which the definition stores as the map's location.
        const std::uint32_t page = mapPages.back();
        return rowPointer(page, putRow(pages[page], row));
    }

    // Readers find a table's data pages only through this map. Small spans fit in the row itself
    // (start page + bitmap); wider ones point to bitmap pages that each cover a fixed stretch of the file.
    std::vector<std::uint8_t> usedPagesMap(const std::vector<std::uint32_t>& owned)
    {
        std::vector<std::uint8_t> row;
        // With owned {10, 12} the start is 10, and bits 0 and 2 of the first bitmap byte are set,
        // giving 0x05; that byte sits at index 5, after the map type and the 4-byte start. An
        // empty list gives start 0 and an all-zero bitmap.
        if (owned.empty() || owned.back() - owned.front() < kInlineMapBytes * 8) {
            const std::uint32_t start = owned.empty() ? 0 : owned.front();
            row.push_back(kInlineMap);
            append32(row, start);
            row.resize(row.size() + kInlineMapBytes, 0);
            for (std::uint32_t page : owned)
                row[5 + (page - start) / 8] |= static_cast<std::uint8_t>(1u << ((page - start) % 8));
            return row;
        }
        // One slot per stretch from page 0 up to the last owned page; stretches holding none of
        // the owned pages keep 0 and get no bitmap page.
        std::vector<std::uint32_t> bitmapPages(owned.back() / kPagesPerBitmapPage + 1, 0);
        for (std::uint32_t page : owned) {
            std::uint32_t& bitmapPage = bitmapPages[page / kPagesPerBitmapPage];
            if (bitmapPage == 0) {
                // A bitmap page is allocated only for a stretch that holds an owned page, the
                // first time such a page is seen.
                bitmapPage = pages.allocate();
                pages[bitmapPage][0] = kUsageBitmap;
                pages[bitmapPage][1] = 0x01;
            }
            const std::size_t bit = page % kPagesPerBitmapPage;
            pages[bitmapPage][kBitmapPageHeader + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        row.push_back(kIndirectMap);
        for (std::uint32_t bitmapPage : bitmapPages)
            append32(row, bitmapPage);
        return row;
    }

    // Every page is written full, so the free-space map stays empty.
    static std::vector<std::uint8_t> freePagesMap(const std::vector<std::uint32_t>& owned)
    {
        std::vector<std::uint8_t> row{kInlineMap};
        append32(row, owned.empty() ? 0 : owned.front());
        row.resize(row.size() + kInlineMapBytes, 0);
        return row;
    }

    static std::vector<std::uint8_t> definition(const TableState& table, std::uint32_t usedMap, std::uint32_t freeMap)
    {
        const auto& columns = table.layout.columns();
        // The fixed header is zero-filled up to kDefColumnsOffset; apart from the fields set here,
        // only the length patched at the end is non-zero.
        std::vector<std::uint8_t> d(kDefColumnsOffset, 0);
        d[0] = kTableDefinition;
        d[1] = 0x01;
        put32(&d[kDefRowCountOffset], table.rowCount);
        d[kDefAutonumberFlagOffset] = 0x01;
        d[kDefTableTypeOffset] = table.tableType;
        put16(&d[kDefMaxColumnsOffset], static_cast<std::uint16_t>(columns.size()));
        put16(&d[kDefVarColumnsOffset], table.layout.variableCount());
        put16(&d[kDefColumnCountOffset], static_cast<std::uint16_t>(columns.size()));
        put32(&d[kDefIndexCountOffset], 0);
        put32(&d[kDefRealIndexCountOffset], 0);
        put32(&d[kDefUsedPagesMapOffset], usedMap);
        put32(&d[kDefFreePagesMapOffset], freeMap);

        for (const auto& column : columns) {
            std::array<std::uint8_t, kColumnEntrySize> e{};
            e[kColTypeOffset] = column.jetType;
            put16(&e[kColNumberOffset], column.number);
            // A fixed column stores its offset in the fixed area, and a variable one its index
            // among variable columns; every column is marked nullable.
            put16(&e[kColVarIndexOffset], column.fixed ? 0 : column.varIndex);
            put16(&e[kColRowNumberOffset], column.number);
            if (column.jetType == kTypeText || column.jetType == kTypeMemo) {
                put16(&e[kColSortOrderOffset], kGeneralSortOrder);
                e[kColMiscFlagsOffset] = kCompressedUnicode;
            }
            e[kColFlagsOffset] = static_cast<std::uint8_t>((column.fixed ? kFixedLength : 0) | kNullable);
            put16(&e[kColFixedOffsetOffset], column.fixed ? column.fixedOffset : 0);
            put16(&e[kColLengthOffset], column.length);
            d.insert(d.end(), e.begin(), e.end());
        }
        for (const auto& column : columns) {
            // Names follow all the entries, in column order, each as a 16-bit byte count and then
            // its UTF-16 bytes.
            const std::vector<std::uint8_t> name = utf16Bytes(column.name);
            append16(d, static_cast<std::uint16_t>(name.size()));
            d.insert(d.end(), name.begin(), name.end());
        }
        // Each memo column's own maps list its long-value pages.
        for (const LongValueColumn& longValues : table.longValueColumns) {
            append16(d, columns[longValues.index].number);
            append32(d, longValues.usedMap);
            append32(d, longValues.freeMap);
        }
        // The terminator is added before the total length is patched in, so the length counts
        // every byte including it.
        append16(d, 0xFFFF);
        put32(&d[kDefLengthOffset], static_cast<std::uint32_t>(d.size()));
        return d;
    }

    // The definition runs on through continuation pages, each with an 8-byte header of its own.
    void writeDefinition(const std::vector<std::uint8_t>& stream, const std::vector<std::uint32_t>& at)
    {
        std::size_t consumed = 0;
        for (std::size_t k = 0; k < at.size(); ++k) {
            Page& page = pages[at[k]];
            page.fill(0);
            // Continuation pages start their share after their own header. The page type, the free
            // space and the next-page pointer are written over the page after the copy, and 0
            // marks the last page; a page filled completely records 0 free bytes.
            const std::size_t begin = k == 0 ? 0 : kDefinitionHeaderSize;
            const std::size_t length = std::min(kPageSize - begin, stream.size() - consumed);
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(consumed), length,
                        page.begin() + static_cast<std::ptrdiff_t>(begin));
            consumed += length;
            page[0] = kTableDefinition;
            page[1] = 0x01;
            put16(&page[2], static_cast<std::uint16_t>(kPageSize - begin - length));
            put32(&page[kDefNextPageOffset], k + 1 < at.size() ? at[k + 1] : 0);
        }
    }

    // Writes one catalog row per table, the catalog itself included, with Id set to the table's
    // first definition page. The rows go through appendRow like user rows, which is why save runs
    // this before building the catalog's maps.
    void writeCatalog()
    {
        TableState& catalog = tables.front();
        RowEncoder encoder(catalog.layout);
        std::vector<Cell> row(catalog.layout.columns().size());
        for (const TableState& table : tables) {
            row[0] = {false, {}};
            append32(row[0].bytes, table.definitionPages.front());
            row[1] = {false, encodeJetText(utf8ToUtf16(table.name).value_or(u"")).value_or(std::vector<std::uint8_t>{})};
            row[2] = {false, {}};
            append16(row[2].bytes, static_cast<std::uint16_t>(kCatalogTypeTable));
            row[3] = {false, {}};
            append32(row[3].bytes, table.tableType == kSystemTable ? kSystemObjectFlags : 0);
            row[4] = {true, {}};
            encoder.encode(row, rowBytes);
            appendRow(catalog, rowBytes);
        }
    }

    void writeHeader()
    {
        Page& header = pages[0];
        header.fill(0);
        header[0] = kDatabaseHeader;
        header[1] = 0x01;
        const char magic[] = "Standard Jet DB";
        std::memcpy(&header[4], magic, sizeof magic);
        header[kJetVersionOffset] = kJet4;
        // The database key stays 0: a non-zero key would make readers decrypt every page.
        put16(&header[kCodePageOffset], kCodePage);
        put32(&header[kDatabaseKeyOffset], 0);
        put16(&header[kSortOrderOffset], kGeneralSortOrder);
        // The scrambling comes last so it covers the fields already written into that region.
        rc4(kHeaderKey.data(), kHeaderKey.size(), &header[kScrambledOffset], kScrambledLength);
    }

    void writeFile(const std::filesystem::path& path) const
    {
        std::error_code error;
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), error);
        // Pages go to a .part file, which replaces the target by rename only after every page is
        // written and the stream closes without error; on failure the partial file is removed.
        std::filesystem::path partial = path;
        partial += ".part";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            if (!out)
                throw Error("cannot create " + partial.string() + ": " + std::strerror(errno));
            for (const Page& page : pages)
                out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
            out.close();
            if (!out) {
                std::filesystem::remove(partial, error);
                throw Error("cannot write " + partial.string());
            }
        }
        std::filesystem::rename(partial, path, error);
        if (error) {
            std::filesystem::remove(partial, error);
            throw Error("cannot write " + path.string() + ": " + error.message());
        }
    }
};

Jet4Writer::Jet4Writer() : d(std::make_unique<Impl>()) {}

Jet4Writer::~Jet4Writer() = default;

void Jet4Writer::addTable(const TableSpec& spec)
{
    d->checkOpen();
    if (auto problem = tableProblem(spec); !problem.empty())
        throw Error(problem);
    if (!d->tableNames.insert(asciiLower(spec.name)).second)
        throw Error("there is a table named " + spec.name + " already");

    Impl::TableState table{spec.name, kUserTable, spec.columns, userLayout(spec), {}, {}, 0, {}};
    for (std::size_t i = 0; i < spec.columns.size(); ++i)
        if (spec.columns[i].type == ColumnType::Memo)
            table.longValueColumns.push_back({i, {}});
    // Map pointers are fixed 4-byte fields, so a definition built with zeros already has its final
    // size and its pages can be reserved now.
    const std::size_t definitionSize = Impl::definition(table, 0, 0).size();
    for (std::size_t i = 0; i < definitionPageCount(definitionSize); ++i)
        table.definitionPages.push_back(d->pages.allocate());
    d->tables.push_back(std::move(table));
    // The shared cell buffers are resized for this table, the only one addRow fills from now on.
    d->cells.assign(spec.columns.size(), Cell{});
}

void Jet4Writer::addRow(const Row& row)
{
    d->checkOpen();
    // tables[0] is the catalog, so at least two entries means a user table exists.
    if (d->tables.size() < 2)
        throw Error("a row needs a table to go into; add a table first");
    Impl::TableState& table = d->tables.back();
    // Row numbers are 1-based: with two rows stored, a failure is reported as row 3.
    const auto context = [&] { return "table " + table.name + ", row " + std::to_string(table.rowCount + 1) + ": "; };
    if (row.size() != table.columns.size())
        throw Error(context() + std::to_string(row.size()) + " values for " + std::to_string(table.columns.size())
                    + " columns");
    for (std::size_t i = 0; i < row.size(); ++i) {
        Cell& cell = d->cells[i];
        cell.null = !row[i].has_value();
        if (cell.null)
            continue;
        // Values are encoded before any page is touched, so a bad value leaves the pages
        // unchanged; NULL cells skip encoding.
        if (auto problem = d->valueEncoder.encode(table.columns[i], *row[i], cell.bytes); !problem.empty())
            throw Error(context() + problem);
    }
    const RowEncoder encoder(table.layout);
    // Errors from placing, encoding or appending are rethrown with the table and row prefixed.
    try {
        d->placeLongValues(table, encoder);
        encoder.encode(d->cells, d->rowBytes);
        d->appendRow(table, d->rowBytes);
    } catch (const Error& error) {
        throw Error(context() + error.what());
    }
}

void Jet4Writer::save(const std::filesystem::path& path)
{
    d->checkOpen();
    // The writer is marked saved before writing, so a save that fails still leaves it closed.
    d->saved = true;
    d->writeCatalog();
    for (Impl::TableState& table : d->tables) {
        // Long-value maps are placed before the table's own maps, and each placeMapRow may open a
        // new map page.
        for (Impl::LongValueColumn& column : table.longValueColumns) {
            column.usedMap = d->placeMapRow(d->usedPagesMap(column.pages.pages()));
            column.freeMap = d->placeMapRow(Impl::freePagesMap(column.pages.pages()));
        }
        const std::uint32_t usedMap = d->placeMapRow(d->usedPagesMap(table.dataPages));
        const std::uint32_t freeMap = d->placeMapRow(Impl::freePagesMap(table.dataPages));
        // Definitions are written last, into the pages reserved at addTable, because they need the
        // row counts and the map pointers placed above.
        d->writeDefinition(Impl::definition(table, usedMap, freeMap), table.definitionPages);
    }
    d->writeHeader();
    d->writeFile(path);
}

void Jet4Writer::write(const std::filesystem::path& path, const std::vector<Table>& tables)
{
    Jet4Writer writer;
    for (const Table& table : tables) {
        writer.addTable(table.spec);
        for (const Row& row : table.rows)
            writer.addRow(row);
    }
    writer.save(path);
}

} // namespace jet
