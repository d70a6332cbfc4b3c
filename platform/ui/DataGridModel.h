#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace velistra::ui {

// The rows a DataGrid shows: a copy of all passing rows of the data source's
// data set, taken whenever the data set reports a change (never while its
// controls are held: then once at the release), shown in the grid's own
// order. Rows are matched with the data set's rows by the key field's value.
class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString caption;
        QString fieldName;
    };

    explicit DataGridModel(QObject *parent = nullptr);

    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const { return m_columns; }

    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &fieldName);

    db::DataSource *dataSource() const { return m_source; }
    // Binds and copies the rows at once (unless held).
    void setDataSource(db::DataSource *source);
    db::DataSet *dataSet() const;

    // Copies the rows now, unless the data set's controls are held; then the
    // copy waits for the next notification after the release.
    void reload();
    bool reloadPending() const { return m_pending; }
    void reloadIfPending();
    bool isReloading() const { return m_reloading; }

    // Sorts by one column; column -1 restores the loaded order. Survives
    // reloads.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The shown row of a data set row, found by its key value; -1 if none.
    int rowOfDataSetRow(int dataSetRow) const;
    // The data set's row now holding the record of a shown row; -1 if none.
    int dataSetRowOf(int row) const;
    // The key field's value of a shown row (a null QVariant without one).
    QVariant keyValue(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A fresh copy of the data set's rows is shown.
    void reloaded();

private:
    struct Row
    {
        QList<QVariant> values;
        QVariant key;
        int dataSetRow = -1;
    };

    void onSourceChanged();
    void applyOrder();
    int keyFieldIndex(const db::DataSet *dataSet) const;

    QList<Column> m_columns;
    QString m_keyField;
    QPointer<db::DataSource> m_source;

    QList<Row> m_rows;        // in the data set's order
    QList<int> m_order;       // shown row -> index into m_rows
    QList<int> m_shownRowOf;  // index into m_rows -> shown row
    QHash<QString, int> m_rowOfKey; // key value -> index into m_rows

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_pending = false;
    bool m_reloading = false;
};

} // namespace velistra::ui
