/*
 * Implements the notification logic that all data sets share. A nesting count of held controls
 * keeps dataChanged() and currentRowChanged() back until the last release. notifyDetails() passes
 * a master's change on to the detail sets listed by the data sources registered in m_sources.
 */
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <exception>

namespace velistra::db {

DataSet::DataSet(QObject *parent)
    : QObject(parent)
{
}

int DataSet::fieldIndex(const QString &name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    // Only the release that brings the count back to zero sends anything. A current-row move that
    // was kept back is also reported as a single dataChanged(), not as currentRowChanged().
    if (--m_disableCount == 0 && m_pendingChange) {
        m_pendingChange = false;
        emit dataChanged();
    }
}

void DataSet::notifyDataChanged()
{
    if (controlsDisabled()) {
        m_pendingChange = true;
        return;
    }
    emit dataChanged();
}

void DataSet::notifyCurrentRowChanged()
{
    if (controlsDisabled()) {
        m_pendingChange = true;
        return;
    }
    emit currentRowChanged(currentRow());
}

void DataSet::notifyDetails()
{
    // Details are collected first and held by QPointer. A detail destroyed during an earlier
    // detail's re-run is then skipped instead of being reached.
    QList<QPointer<DataSet>> details;
    for (DataSource *source : std::as_const(m_sources)) {
        for (DataSet *detail : source->details())
            details.append(detail);
    }
    std::exception_ptr firstFailure;
    for (const QPointer<DataSet> &detail : std::as_const(details)) {
        if (!detail)
            continue;
        try {
            detail->masterChanged();
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

} // namespace velistra::db
