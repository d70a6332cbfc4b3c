/*
 * Turns the line-based table description into calls on a DescriptionSink, using a one-shot Parser.
 * Parser::run splits the text into lines and counts them for messages. It hands each line to
 * table, column or row handling. A table is held in m_spec while its columns arrive. It goes to
 * the sink only at its first row, or when the next table or the end of the text closes it, so each
 * row reaches the sink after its table. A problem stops parsing by throwing DescriptionError with
 * its line, and errors thrown by the sink are rethrown the same way. The in-memory overloads put a
 * CollectingSink behind the streaming ones.
 */
#include "DescriptionParser.h"

#include "Internal.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace jet {

using detail::asciiLower;

namespace {

// A line of 0 or less leaves the number out, giving "<source>: <detail>", which is how readWhole
// reports a file it cannot open.
std::string formatLocation(const std::string& source, int line, const std::string& detail)
{
    return line > 0 ? source + ":" + std::to_string(line) + ": " + detail : source + ": " + detail;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Keeps empty pieces and returns at least one piece: "a<TAB><TAB>b" gives a, an empty piece and b,
// and a trailing separator gives an empty last piece, so empty row fields are still counted.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Whitespace-separated words up to a word that starts a comment.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        // Only a word that begins with '#' ends the list: "TID text 4 # key" yields three words,
        // but "a#b" stays one word.
        if (i == text.size() || text[i] == '#')
            break;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        result.push_back(text.substr(start, i - start));
    }
    return result;
}

class Parser {
public:
    // The sink is held by reference and must outlive the parser; each Parser serves a single run.
    Parser(std::string source, DescriptionSink& sink) : m_source(std::move(source)), m_sink(sink) {}

    void run(std::string_view text)
    {
        // These three leading bytes are dropped so they do not become part of the first
        // directive's keyword.
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        std::size_t start = 0;
        while (start < text.size()) {
            // A last line without a newline is still handled, and text ending in a newline yields
            // no extra empty line because the loop stops once start reaches the end. m_line counts
            // every line, blank or not, so messages carry 1-based line numbers.
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            ++m_line;
            handleLine(line);
            start = end + 1;
        }
        // Closes the last open table: a table with columns but no rows is still sent here, and one
        // without columns fails at its own line.
        finishTable();
    }

private:
    // Without an explicit line the current one is used; callers pass m_tableLine or a delivered
    // row's line when the fault belongs there.
    [[noreturn]] void fail(const std::string& detail, int line = -1) const
    {
        throw DescriptionError(m_source, line < 0 ? m_line : line, detail);
    }

    void handleLine(std::string_view line)
    {
        std::size_t first = 0;
        while (first < line.size() && isBlank(line[first]))
            ++first;
        if (first == line.size() || line[first] == '#')
            return;
        line.remove_prefix(first);

        // The keyword ends at the first space or tab. A row gets the raw remainder because its
        // values are TAB-led and may contain '#', while table and column arguments go through
        // words so they may end in a comment.
        std::size_t keywordEnd = 0;
        while (keywordEnd < line.size() && !isBlank(line[keywordEnd]))
            ++keywordEnd;
        const std::string_view keyword = line.substr(0, keywordEnd);
        if (keyword == "row")
            handleRow(line.substr(keywordEnd));
        else if (keyword == "table")
            handleTable(words(line.substr(keywordEnd)));
        else if (keyword == "column")
            handleColumn(words(line.substr(keywordEnd)));
        else
            fail("unknown directive '" + std::string(keyword) + "' (expected table, column or row)");
    }

    void handleTable(const std::vector<std::string_view>& args)
    {
        if (args.size() != 1)
            fail("expected: table <name>");
        // The previous table is closed before this name is checked, so a fault in that table is
        // reported first, at that table's line.
        finishTable();
        const std::string name(args[0]);
        if (auto problem = nameProblem(name); !problem.empty())
            fail("table " + problem);
        // Names compare lower-cased, so ORDERS after Orders is refused; the catalog's name
        // MSysObjects is refused as well.
        if (asciiLower(name) == "msysobjects" || !m_tableNames.insert(asciiLower(name)).second)
            fail("there is a table named " + name + " already");
        // m_tableSent is cleared so the new table waits for its first row or its closing before it
        // reaches the sink.
        m_spec = TableSpec{name, {}};
        m_tableLine = m_line;
        m_inTable = true;
        m_tableSent = false;
    }

    void handleColumn(const std::vector<std::string_view>& args)
    {
        if (!m_inTable)
            fail("column outside a table; start one with: table <name>");
        // Once the table has been sent its spec is fixed in the sink, so later columns are
        // refused.
        if (m_tableSent)
            fail("columns must come before the rows of table " + m_spec.name);
        if (args.size() < 2)
            fail("expected: column <name> text <size> | column <name> long | column <name> memo");
        Column column;
        column.name = std::string(args[0]);
        const std::string type = asciiLower(args[1]);
        if (type == "text") {
            if (args.size() != 3)
                fail("a text column needs its size in characters: column " + column.name + " text <1.." + std::to_string(kMaxTextSize) + ">");
            const std::string_view size = args[2];
            // Allowing at most three digits keeps stoi far from overflow; "0255" has four
            // characters and is refused as not a number, and the range itself is left to
            // columnProblem.
            if (size.empty() || size.size() > 3 || size.find_first_not_of("0123456789") != std::string_view::npos)
                fail("text size '" + std::string(size) + "' is not a number");
            column.type = ColumnType::Text;
            column.size = std::stoi(std::string(size));
        } else if (type == "long" || type == "memo") {
            if (args.size() != 2)
                fail("a " + type + " column takes no size: column " + column.name + " " + type);
            column.type = type == "long" ? ColumnType::Long : ColumnType::Memo;
        } else {
            fail("unknown column type '" + std::string(args[1]) + "' (use text, long or memo)");
        }
        if (auto problem = columnProblem(column); !problem.empty())
            fail(problem);
        // Duplicates compare lower-cased, so Name and NAME collide.
        for (const Column& existing : m_spec.columns)
            if (asciiLower(existing.name) == asciiLower(column.name))
                fail("table " + m_spec.name + " has a column named " + column.name + " already");
        // The count is checked before the push, so the kMaxColumns-th column is accepted and the
        // next one fails.
        if (m_spec.columns.size() == static_cast<std::size_t>(kMaxColumns))
            fail("table " + m_spec.name + " has " + std::to_string(kMaxColumns) + " columns already, the most a table can have");
        m_spec.columns.push_back(std::move(column));
    }

    void handleRow(std::string_view rest)
    {
        if (!m_inTable)
            fail("row outside a table; start one with: table <name>");
        if (m_spec.columns.empty())
            fail("table " + m_spec.name + " has no columns for this row");
        // A TAB must follow the keyword directly: "row<TAB>0268<TAB>FT" gives the values 0268 and
        // FT, while "row 0268" is refused.
        if (rest.empty())
            fail("row without values; put a TAB before each value");
        if (rest.front() != '\t')
            fail("row values must be separated by TAB characters");
        // The first TAB only introduces the values, so it is skipped before splitting; text after
        // '#' counts as data here.
        const std::vector<std::string_view> fields = split(rest.substr(1), '\t');
        if (fields.size() != m_spec.columns.size())
            fail("row has " + std::to_string(fields.size()) + " values but table " + m_spec.name + " has "
                 + std::to_string(m_spec.columns.size()) + " columns");
        Row row;
        row.reserve(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Each value is unescaped and checked against its column in turn, so the first bad
            // field stops the row at the current line.
            row.push_back(unescape(fields[i], m_spec.columns[i]));
            if (auto problem = valueProblem(m_spec.columns[i], row.back()); !problem.empty())
                fail(problem);
        }
        // The table goes to the sink before its first row. The row is moved out, and an error the
        // sink throws for it is reported at this row's line.
        sendTable();
        deliver([&] { m_sink.row(std::move(row)); }, m_line);
    }

    Value unescape(std::string_view field, const Column& column) const
    {
        // Only the whole field \N is NULL; an empty field returns an empty string.
        if (field == "\\N")
            return std::nullopt;
        std::string value;
        value.reserve(field.size());
        for (std::size_t i = 0; i < field.size(); ++i) {
            // Text up to the next backslash is copied in one piece, and with no backslash left
            // substr takes the rest and the loop ends. After an escape, i sits on its second
            // character and the loop's ++i steps past it, so a\tb (backslash, t) becomes a, TAB,
            // b.
            const std::size_t backslash = field.find('\\', i);
            value.append(field.substr(i, backslash - i));
            if (backslash == std::string_view::npos)
                break;
            i = backslash;
            if (i + 1 == field.size())
                fail("value for column " + column.name + " ends in a lone backslash (write \\\\ for one)");
            switch (const char next = field[++i]) {
            case '\\': value.push_back('\\'); break;
            case 't': value.push_back('\t'); break;
            case 'n': value.push_back('\n'); break;
            case 'r': value.push_back('\r'); break;
            case 'N': fail("\\N means NULL only as a whole value (column " + column.name + ")");
            default:
                fail("unknown escape '\\" + std::string(1, next) + "' in column " + column.name
                     + " (use \\\\ \\t \\n \\r, or \\N for NULL)");
            }
        }
        return value;
    }

    // Rethrows a DescriptionError unchanged so it keeps its own line, turns any other jet::Error
    // into a DescriptionError at the given line, and lets other exceptions pass.
    template <typename Action>
    void deliver(Action action, int line)
    {
        try {
            action();
        } catch (const DescriptionError&) {
            throw;
        } catch (const Error& error) {
            fail(error.what(), line);
        }
    }

    void sendTable()
    {
        // Guarded so the table goes out once, whether a row or finishTable triggers it first.
        if (m_tableSent)
            return;
        m_tableSent = true;
        deliver([&] { m_sink.table(m_spec); }, m_tableLine);
    }

    void finishTable()
    {
        if (!m_inTable)
            return;
        // Reported at the table's own line, not at the line that closed it.
        if (m_spec.columns.empty())
            fail("table " + m_spec.name + " has no columns", m_tableLine);
        sendTable();
        m_inTable = false;
    }

    std::string m_source;
    DescriptionSink& m_sink;
    int m_line = 0;
    int m_tableLine = 0;
    bool m_inTable = false;
    bool m_tableSent = false;
    TableSpec m_spec;
    std::set<std::string> m_tableNames;
};

// Appends each row to the last table received; the parser sends each table before its rows, so
// back() exists when a row arrives.
class CollectingSink : public DescriptionSink {
public:
    void table(const TableSpec& spec) override { tables.push_back({spec, {}}); }
    void row(Row&& row) override { tables.back().rows.push_back(std::move(row)); }
    std::vector<Table> tables;
};

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DescriptionError(path.string(), 0, std::string("cannot read the file: ") + std::strerror(errno));
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

DescriptionError::DescriptionError(std::string source, int line, std::string detail)
    : Error(formatLocation(source, line, detail)), m_source(std::move(source)), m_line(line), m_detail(std::move(detail))
{
}

void DescriptionParser::parse(std::string_view text, const std::string& sourceName, DescriptionSink& sink)
{
    Parser(sourceName, sink).run(text);
}

void DescriptionParser::parseFile(const std::filesystem::path& path, DescriptionSink& sink)
{
    parse(readWhole(path), path.string(), sink);
}

std::vector<Table> DescriptionParser::parse(std::string_view text, const std::string& sourceName)
{
    CollectingSink sink;
    parse(text, sourceName, sink);
    return std::move(sink.tables);
}

std::vector<Table> DescriptionParser::parseFile(const std::filesystem::path& path)
{
    CollectingSink sink;
    parseFile(path, sink);
    return std::move(sink.tables);
}

} // namespace jet
