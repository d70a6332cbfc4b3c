#include "platform/db/DataSource.h"

namespace velistra::db {

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::dataChanged, this, &DataSource::dataChanged);
        connect(m_dataSet, &DataSet::currentRowChanged, this, &DataSource::currentRowChanged);
    }
    emit dataSetReplaced();
}

} // namespace velistra::db
