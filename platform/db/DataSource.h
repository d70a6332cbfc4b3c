#pragma once

#include "platform/db/DataSet.h"

#include <QObject>
#include <QPointer>

namespace velistra::db {

// Links controls (grids) and detail queries to a data set and passes its
// notifications on. Rebinding to another data set tells the controls too.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);

    // Detail data sets that follow this source's data set as their master.
    void addDetail(DataSet *detail);
    void removeDetail(DataSet *detail);
    QList<DataSet *> details() const;

signals:
    void dataChanged();
    void currentRowChanged(int row);
    // The data source now stands for another data set (or none).
    void dataSetReplaced();

private:
    QPointer<DataSet> m_dataSet;
    QList<QPointer<DataSet>> m_details;
};

} // namespace velistra::db
