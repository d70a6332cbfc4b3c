#pragma once

#include <QObject>
#include <QString>

namespace velistra::ui {

class DataGrid;

// One column of a DataGrid, bound to a field by name. Created by the grid
// from its column list, as the grid's child named after the column.
class DataGridColumn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption)
    Q_PROPERTY(QString fieldName READ fieldName)
    Q_PROPERTY(int storedWidth READ storedWidth)
    Q_PROPERTY(int width READ width)

public:
    DataGridColumn(const QString &name, const QString &caption, const QString &fieldName,
                   int storedWidth, int index, DataGrid *grid);

    QString caption() const { return m_caption; }
    QString fieldName() const { return m_fieldName; }
    // The width given with the column; 0: the grid's default rule applies.
    int storedWidth() const { return m_storedWidth; }
    // Position in the grid's column list (the model column).
    int index() const { return m_index; }
    // The width shown now.
    int width() const;

private:
    QString m_caption;
    QString m_fieldName;
    int m_storedWidth = 0;
    int m_index = 0;
    DataGrid *m_grid = nullptr;
};

} // namespace velistra::ui
