/*
 * Backs a db::DataSet with in-memory fields and rows, so UI tests can drive data-bound controls
 * without a database. open(), close() and setRows() replace the content, reset the current row and
 * then call notifyDataChanged(). setCurrentRow() moves the current row, counts each move and can
 * be made to throw.
 */
#include "FakeDataSet.h"

#include "platform/core/Exception.h"

namespace velistra::testing {

FakeDataSet::FakeDataSet(QObject *parent)
    : db::DataSet(parent)
{
}

void FakeDataSet::open(const QList<Field> &fields, const QList<QVariantList> &rows)
{
    m_active = true;
    m_fields = fields;
    m_rows = rows;
    m_current = m_rows.isEmpty() ? -1 : 0;
    notifyDataChanged();
}

void FakeDataSet::close()
{
    m_active = false;
    m_fields.clear();
    m_rows.clear();
    m_current = -1;
    notifyDataChanged();
}

void FakeDataSet::setRows(const QList<QVariantList> &rows)
{
    m_rows = rows;
    m_current = m_rows.isEmpty() ? -1 : 0;
    notifyDataChanged();
}

QStringList FakeDataSet::fieldNames() const
{
    QStringList names;
    for (const Field &field : m_fields)
        names.append(field.name);
    return names;
}

int FakeDataSet::fieldDisplayWidth(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields.at(field).displayWidth : 0;
}

int FakeDataSet::rowCount() const
{
    return m_active ? int(m_rows.size()) : 0;
}

QVariant FakeDataSet::value(int row, int field) const
{
    if (!m_active || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(field);
}

void FakeDataSet::setCurrentRow(int row)
{
    // Rows out of range and the row already current return before anything changes, so moveCount()
    // only counts real moves; rowCount() is 0 while closed, so a closed set accepts no row.
    if (row < 0 || row >= rowCount() || row == m_current)
        return;
    ++m_moveCount;
    m_current = row;
    notifyCurrentRowChanged();
    // The throw comes after m_current and the notification have changed, so the caller gets the
    // error with the row already moved.
    if (m_failOnMove)
        throw EDatabaseError(QStringLiteral("detail query failed"));
}

} // namespace velistra::testing
