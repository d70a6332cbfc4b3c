/*
 * Copies the rows of the data source's data set into Row records and shows them in a sortable
 * order. m_rows holds the records in data-set order, m_order maps each shown row to a record,
 * m_shownRowOf maps back, and m_rowOfKey finds a record by its key text. reload and applyOrder
 * rebuild all four together. Source signals trigger reload, which waits while the data set's
 * controls are disabled. rowOfDataSetRow and dataSetRowOf translate between shown rows and
 * data-set rows for the grid.
 */
#include "platform/ui/DataGridModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <algorithm>
#include <numeric>

namespace velistra::ui {

namespace {

bool isNumber(const QVariant &value)
{
    // Only these types compare by value; bools, dates and strings compare as text.
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// NULL before everything; numbers by value; everything else as text.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool aNull = a.isNull();
    const bool bNull = b.isNull();
    // Example: NULL against 5 gives -1, 5 against NULL gives 1, and two NULLs give 0, so NULLs
    // come first in an ascending sort.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Where either side is not numeric, both compare as text in the locale's order.
    return QString::localeAwareCompare(a.toString(), b.toString());
}

bool sameKey(const QVariant &a, const QVariant &b)
{
    // A NULL key matches nothing, not even another NULL; keys compare through their text, so 7 and
    // "7" match.
    return !a.isNull() && !b.isNull() && a.toString() == b.toString();
}

} // namespace

DataGridModel::DataGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DataGridModel::setColumns(const QList<Column> &columns)
{
    // A column change clears the copied rows, all indexes and the sort before reload fills the
    // rows again.
    beginResetModel();
    m_columns = columns;
    m_rows.clear();
    m_order.clear();
    m_shownRowOf.clear();
    m_rowOfKey.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    endResetModel();
    reload();
}

void DataGridModel::setKeyField(const QString &fieldName)
{
    // Setting the same key field does not reload.
    if (m_keyField == fieldName)
        return;
    m_keyField = fieldName;
    reload();
}

void DataGridModel::setDataSource(db::DataSource *source)
{
    // The same source returns before reload; DataGrid::setDataSource follows the row itself in
    // that case.
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &db::DataSource::dataChanged, this, &DataGridModel::onSourceChanged);
        connect(m_source, &db::DataSource::dataSetReplaced, this, &DataGridModel::onSourceChanged);
        // When the source is destroyed, the model forgets it and reloads, which empties the grid.
        connect(m_source, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            reload();
        });
    }
    reload();
}

db::DataSet *DataGridModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

int DataGridModel::keyFieldIndex(const db::DataSet *dataSet) const
{
    // With no data set or no key field the result is -1, and rows are then matched by their
    // position in the data set.
    if (!dataSet || m_keyField.isEmpty())
        return -1;
    return dataSet->fieldIndex(m_keyField);
}

void DataGridModel::onSourceChanged()
{
    reload();
}

void DataGridModel::reloadIfPending()
{
    if (m_pending)
        reload();
}

void DataGridModel::reload()
{
    db::DataSet *source = dataSet();
    // While the data set's controls are disabled, nothing is copied; m_pending keeps the reload
    // for reloadIfPending or the next reload.
    if (source && source->controlsDisabled()) {
        m_pending = true;
        return;
    }
    m_pending = false;

    QList<Row> fresh;
    // No data set, or a closed one, gives no rows; fields the data set lacks give NULL cells.
    if (source && source->isActive()) {
        QList<int> fields;
        for (const Column &column : std::as_const(m_columns))
            fields.append(source->fieldIndex(column.fieldName));
        const int keyField = keyFieldIndex(source);
        const int count = source->rowCount();
        fresh.reserve(count);
        for (int r = 0; r < count; ++r) {
            Row row;
            row.values.reserve(fields.size());
            for (int field : std::as_const(fields))
                row.values.append(field >= 0 ? source->value(r, field) : QVariant());
            if (keyField >= 0)
                row.key = source->value(r, keyField);
            row.dataSetRow = r;
            fresh.append(std::move(row));
        }
    }

    // Rows go and come; the columns stay, and with them the widths and the
    // order the user gave them.
    m_reloading = true;
    // Rows are removed and then inserted rather than reset, so the header sections keep their
    // widths; m_reloading keeps DataGrid::currentChanged from writing focus moves back to the data
    // set.
    if (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
        m_rows.clear();
        m_order.clear();
        m_shownRowOf.clear();
        m_rowOfKey.clear();
        endRemoveRows();
    }
    if (!fresh.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(fresh.size()) - 1);
        m_rows = std::move(fresh);
        // With duplicate keys, the last record wins in m_rowOfKey.
        for (int i = 0; i < m_rows.size(); ++i) {
            if (!m_rows.at(i).key.isNull())
                m_rowOfKey.insert(m_rows.at(i).key.toString(), i);
        }
        // The current sort is applied inside the insertion, so the rows appear already ordered.
        applyOrder();
        endInsertRows();
    }
    m_reloading = false;
    // Emitted after every reload that was not held back, even one that left no rows.
    emit reloaded();
}

void DataGridModel::applyOrder()
{
    // m_order starts as 0, 1, 2 and so on. Example: values 3, NULL, 3, 1 sorted ascending give
    // order 1, 3, 0, 2, and m_shownRowOf becomes 2, 0, 3, 1. The stable sort keeps the two 3s in
    // data-set order.
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size()) {
        const int column = m_sortColumn;
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const int order = compareValues(m_rows.at(a).values.at(column), m_rows.at(b).values.at(column));
            return descending ? order > 0 : order < 0;
        });
    }
    m_shownRowOf.resize(m_rows.size());
    for (int shown = 0; shown < m_order.size(); ++shown)
        m_shownRowOf[m_order.at(shown)] = shown;
}

void DataGridModel::sort(int column, Qt::SortOrder order)
{
    // Any column outside the list, -1 included, means unsorted, that is data-set order.
    if (column < 0 || column >= m_columns.size())
        column = -1;
    m_sortColumn = column;
    m_sortOrder = order;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index, such as the view's current cell, remembers the record it showed
    // before applyOrder and moves to that record's new row; an index that showed no record becomes
    // invalid.
    const QModelIndexList before = persistentIndexList();
    QList<int> records;
    records.reserve(before.size());
    for (const QModelIndex &index : before)
        records.append(m_order.value(index.row(), -1));
    applyOrder();
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int record = records.at(i);
        after.append(record < 0 ? QModelIndex() : index(m_shownRowOf.at(record), before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int DataGridModel::rowOfDataSetRow(int dataSetRow) const
{
    const db::DataSet *source = dataSet();
    // Data-set rows out of range give -1.
    if (!source || dataSetRow < 0 || dataSetRow >= source->rowCount())
        return -1;
    const int keyField = keyFieldIndex(source);
    int record = -1;
    // With a key field the record is found by key text, so it still matches after the data set has
    // changed; without one, the position itself is the record.
    if (keyField >= 0) {
        const QVariant key = source->value(dataSetRow, keyField);
        if (key.isNull())
            return -1;
        record = m_rowOfKey.value(key.toString(), -1);
    } else if (dataSetRow < m_rows.size()) {
        record = dataSetRow;
    }
    // The result is also -1 when the key is not among the copied rows.
    return record < 0 ? -1 : m_shownRowOf.at(record);
}

int DataGridModel::dataSetRowOf(int row) const
{
    const db::DataSet *source = dataSet();
    if (!source || row < 0 || row >= m_order.size())
        return -1;
    const Row &record = m_rows.at(m_order.at(row));
    const int count = source->rowCount();
    const int keyField = keyFieldIndex(source);
    if (keyField < 0)
        return record.dataSetRow < count ? record.dataSetRow : -1;
    if (record.key.isNull())
        return -1;
    // Usually the record is still where it was copied from.
    if (record.dataSetRow < count && sameKey(source->value(record.dataSetRow, keyField), record.key))
        return record.dataSetRow;
    // The linear scan returns the first data-set row with the same key; with no match the result
    // is -1.
    for (int r = 0; r < count; ++r) {
        if (sameKey(source->value(r, keyField), record.key))
            return r;
    }
    return -1;
}

QVariant DataGridModel::keyValue(int row) const
{
    if (row < 0 || row >= m_order.size())
        return {};
    // The key of the record shown at this row; NULL past the end or when no key field is set.
    return m_rows.at(m_order.at(row)).key;
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int DataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Only the display role has data.
    if (role != Qt::DisplayRole)
        return {};
    const Row &record = m_rows.at(m_order.at(index.row()));
    return record.values.value(index.column());
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).caption) : QVariant();
    // The vertical header numbers rows from 1 in shown order.
    return section >= 0 && section < m_order.size() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable, no cell can be edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace velistra::ui
