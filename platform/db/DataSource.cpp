/*
 * Binds a data source to one data set. The source relays that set's two signals, and it keeps
 * itself in the set's m_sources list so that the set's notifyDetails() can reach the details added
 * here. setDataSet() and the destructor keep that list in step with m_dataSet.
 */
#include "platform/db/DataSource.h"

namespace velistra::db {

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->m_sources.removeAll(this);
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet) {
        // The old set's connections are dropped first, so its signals no longer reach this
        // source's controls after rebinding.
        disconnect(m_dataSet, nullptr, this, nullptr);
        m_dataSet->m_sources.removeAll(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->m_sources.append(this);
        connect(m_dataSet, &DataSet::dataChanged, this, &DataSource::dataChanged);
        connect(m_dataSet, &DataSet::currentRowChanged, this, &DataSource::currentRowChanged);
    }
    emit dataSetReplaced();
}

void DataSource::addDetail(DataSet *detail)
{
    if (detail && !m_details.contains(detail))
        m_details.append(detail);
}

void DataSource::removeDetail(DataSet *detail)
{
    m_details.removeAll(detail);
}

QList<DataSet *> DataSource::details() const
{
    QList<DataSet *> alive;
    // Details that have been destroyed stay in m_details as null pointers but are left out of the
    // returned list.
    for (const QPointer<DataSet> &detail : m_details) {
        if (detail)
            alive.append(detail.data());
    }
    return alive;
}

} // namespace velistra::db
