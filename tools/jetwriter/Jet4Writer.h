#pragma once

#include "TableSpec.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace jet {

// Writes a Jet 4.0 (Access 2000) database holding plain tables: no indexes, no relations, no queries.
// Rows are encoded into pages as they are added, so big tables cost little more than their file size.
//
//     jet::Jet4Writer writer;
//     writer.addTable({"T", {jet::Column::text("NAME", 50), jet::Column::longInteger("N")}});
//     writer.addRow({"abc", "-1"});
//     writer.addRow({std::nullopt, "7"});
//     writer.save("out.mdb");
//
// Every refusal (bad name, value too long for its column, non-number in a Long column...) throws jet::Error
// naming the table, row and column.
class Jet4Writer {
public:
    Jet4Writer();
    ~Jet4Writer();
    Jet4Writer(const Jet4Writer&) = delete;
    Jet4Writer& operator=(const Jet4Writer&) = delete;

    // Starts a table; the rows added next belong to it. Table names must differ regardless of letter case.
    void addTable(const TableSpec& spec);
    // Adds a row to the table started last: one value per column, in column order.
    void addRow(const Row& row);
    // Completes the file and writes it to `path` (through a temporary file, so a failure leaves no
    // half-written database behind). The writer takes no more tables or rows afterwards.
    void save(const std::filesystem::path& path);

    // All in one go.
    static void write(const std::filesystem::path& path, const std::vector<Table>& tables);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace jet
