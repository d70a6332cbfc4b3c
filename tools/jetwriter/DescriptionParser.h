#pragma once

#include "TableSpec.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// A description that cannot be accepted; what() reads "<source>:<line>: <detail>".
class DescriptionError : public Error {
public:
    DescriptionError(std::string source, int line, std::string detail);
    const std::string& source() const { return m_source; }
    int line() const { return m_line; } // 1-based; 0 when the problem is not on one line
    const std::string& detail() const { return m_detail; }

private:
    std::string m_source;
    int m_line;
    std::string m_detail;
};

// Reads the plain-text table description that `jetwrite` turns into a database. UTF-8, one directive a line:
//
//     # comment                       blank lines and lines starting with # are skipped
//     table WHOART                    starts a table
//     column TID text 4               text column, size in characters 1..255
//     column N long                   Long Integer (32-bit)
//     column NOTES memo               long text
//     row<TAB>0268<TAB>FT<TAB>...     one value per column, TAB-separated, in column order
//
// `table` and `column` lines may end in a comment ("# ..."); a row's text is all data. In values \N alone is
// NULL, an empty field the empty string, and \\ \t \n \r stand for backslash, tab, newline and carriage
// return. Every problem is reported with the line it is on.
//
// The parser hands each table and row to a sink as soon as it is complete, so a description can stream
// straight into a Jet4Writer; a jet::Error the sink throws is reported with the line of the table or row.
class DescriptionSink {
public:
    virtual ~DescriptionSink() = default;
    virtual void table(const TableSpec& spec) = 0;
    virtual void row(Row&& row) = 0;
};

class DescriptionParser {
public:
    static void parse(std::string_view text, const std::string& sourceName, DescriptionSink& sink);
    static void parseFile(const std::filesystem::path& path, DescriptionSink& sink);

    // Collects everything in memory.
    static std::vector<Table> parse(std::string_view text, const std::string& sourceName = "<description>");
    static std::vector<Table> parseFile(const std::filesystem::path& path);
};

} // namespace jet
