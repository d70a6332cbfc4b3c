#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace velistra::db {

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

private:
    int m_disableCount = 0;
    bool m_pendingChange = false;
};

} // namespace velistra::db
