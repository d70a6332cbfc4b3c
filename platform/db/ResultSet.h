#pragma once

#include "platform/db/FieldType.h"
#include "platform/db/RowStore.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velistra::db {

// Text with every character case-folded one by one, so that the result
// has the same length as the input and offsets stay valid.
QString foldedCase(QStringView text);

// The rows of one run of a query: a list of rows of a RowStore. A query that
// returns rows of a loaded table unchanged refers to that table's store
// instead of copying it; other results get a store of their own.
class ResultSet
{
public:
    using CellKind = RowStore::CellKind;

    ResultSet() = default;
    explicit ResultSet(QList<FieldInfo> fields);
    // Rows of a shared store, in the given order.
    ResultSet(QList<FieldInfo> fields, std::shared_ptr<const RowStore> store, std::vector<std::uint32_t> rows);

    const QList<FieldInfo> &fields() const { return m_fields; }
    int columnCount() const { return int(m_fields.size()); }
    int rowCount() const { return int(m_rows.size()); }

    // Building a result of its own, one row at a time, values in column order.
    void appendNull();
    void appendInteger(std::int64_t value);
    void appendReal(double value);
    void appendText(QStringView text);
    void appendUtf8(std::string_view utf8);

    CellKind kind(int row, int column) const { return m_store->kind(storeRow(row), column); }
    QVariant value(int row, int column) const;
    // Text cells only: the UTF-8 bytes.
    std::string_view utf8(int row, int column) const { return m_store->text(storeRow(row), column); }
    std::int64_t integer(int row, int column) const { return m_store->integer(storeRow(row), column); }
    double real(int row, int column) const { return m_store->real(storeRow(row), column); }

private:
    int storeRow(int row) const { return int(m_rows[std::size_t(row)]); }
    RowStore &building();
    void rowMaybeComplete();

    QList<FieldInfo> m_fields;
    std::shared_ptr<const RowStore> m_store;
    std::shared_ptr<RowStore> m_ownStore; // while building
    std::vector<std::uint32_t> m_rows;
};

} // namespace velistra::db
