#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace velistra::db {

class DataSource;

// A data set as controls see it: the fields and passing rows of a static
// result set, and a current row. Queries derive from it; grids read it
// through a DataSource.
class DataSet : public QObject
{
    Q_OBJECT

public:
    explicit DataSet(QObject *parent = nullptr);

    virtual bool isActive() const = 0;

    // Fields of the open result set, in column order; empty while closed.
    virtual QStringList fieldNames() const = 0;
    // Index of a field by name, without regard to letter case; -1 if none.
    int fieldIndex(const QString &name) const;
    // Width of a field in characters (its declared size), for default column widths.
    virtual int fieldDisplayWidth(int field) const = 0;

    // Rows that pass the filter; 0 while closed (controls never see an error).
    virtual int rowCount() const = 0;
    // A null QVariant stands for a NULL value.
    virtual QVariant value(int row, int field) const = 0;

    // The current row among the passing rows; -1 when no row passes.
    virtual int currentRow() const = 0;
    // Moves the current row; a master's detail queries re-run.
    virtual void setCurrentRow(int row) = 0;

    // Holding controls: while held, notifications are kept back;
    // the last release sends one dataChanged() if anything happened.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

signals:
    // The rows or fields changed (open, close, filter, re-run).
    void dataChanged();
    // The current row moved without the rows changing.
    void currentRowChanged(int row);

protected:
    void notifyDataChanged();
    void notifyCurrentRowChanged();

    // Master-detail: a data set that follows a master through a data source
    // is told directly, not through a signal, so that a failing re-run
    // reaches whoever moved the master.
    virtual void masterChanged() {}
    // Tells every data set that follows this one; all of them are told even
    // when one fails, and the first failure is raised afterwards.
    void notifyDetails();

private:
    friend class DataSource;

    int m_disableCount = 0;
    bool m_pendingChange = false;
    // Data sources that stand for this data set (kept by DataSource).
    QList<DataSource *> m_sources;
};

// Holds a data set's controls for the lifetime of the guard.
class ControlsHold
{
public:
    explicit ControlsHold(DataSet *dataSet)
        : m_dataSet(dataSet)
    {
        m_dataSet->disableControls();
    }
    ~ControlsHold() { m_dataSet->enableControls(); }
    ControlsHold(const ControlsHold &) = delete;
    ControlsHold &operator=(const ControlsHold &) = delete;

private:
    DataSet *m_dataSet;
};

} // namespace velistra::db
