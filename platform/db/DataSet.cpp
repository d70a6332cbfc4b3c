#include "platform/db/DataSet.h"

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

} // namespace velistra::db
