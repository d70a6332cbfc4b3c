#pragma once

#include "platform/db/FieldType.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace velistra::db {

// Text with every character case-folded one by one, so that the result
// has the same length as the input and offsets stay valid.
QString foldedCase(QStringView text);

// The rows of one run of a query, held in a compact form: one cell per
// value, text in a shared buffer. Filters read the case-folded copy of
// that buffer, which is made once, on first use.
class ResultSet
{
public:
    enum class CellKind : std::uint8_t { Null, Integer, Real, Text };

    ResultSet() = default;
    explicit ResultSet(QList<FieldInfo> fields);

    const QList<FieldInfo> &fields() const { return m_fields; }
    int columnCount() const { return int(m_fields.size()); }
    int rowCount() const { return m_rowCount; }

    // Building, one row at a time, values in column order.
    void appendNull();
    void appendInteger(std::int64_t value);
    void appendReal(double value);
    void appendText(QStringView text);
    void appendUtf8(const char *text, int length);

    CellKind kind(int row, int column) const { return cell(row, column).kind; }
    QVariant value(int row, int column) const;
    // Text cells only.
    QStringView text(int row, int column) const;
    // Any non-null cell, case-folded: text from the folded buffer,
    // numbers in their text form.
    QString foldedText(int row, int column) const;
    QStringView foldedTextView(int row, int column) const;

private:
    struct Cell
    {
        CellKind kind = CellKind::Null;
        std::int32_t length = 0;
        std::int64_t payload = 0; // integer, real bits, or text offset
    };

    const Cell &cell(int row, int column) const
    {
        return m_cells[std::size_t(row) * std::size_t(m_fields.size()) + std::size_t(column)];
    }
    void appendCell(const Cell &cell);

    QList<FieldInfo> m_fields;
    std::vector<Cell> m_cells;
    QString m_text;
    mutable QString m_foldedText;
    mutable bool m_folded = false;
    int m_rowCount = 0;
};

} // namespace velistra::db
