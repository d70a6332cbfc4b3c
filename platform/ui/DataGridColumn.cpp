/*
 * Holds one grid column's caption, field and stored width as a child of its grid, named after the
 * column, and reads its shown width from the grid at its index.
 */
#include "platform/ui/DataGridColumn.h"

#include "platform/ui/DataGrid.h"

namespace velistra::ui {

DataGridColumn::DataGridColumn(const QString &name, const QString &caption, const QString &fieldName,
                               int storedWidth, int index, DataGrid *grid)
    : QObject(grid)
    , m_caption(caption)
    , m_fieldName(fieldName)
    , m_storedWidth(storedWidth)
    , m_index(index)
    , m_grid(grid)
{
    setObjectName(name);
}

int DataGridColumn::width() const
{
    return m_grid->columnWidth(m_index);
}

} // namespace velistra::ui
