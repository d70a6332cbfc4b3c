#pragma once

#include "platform/db/DataSource.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>

namespace velistra::ui {

class DataGridColumn;
class DataGridModel;

// Read-only grid over a data source: shows all rows of its data set (a copy
// held by its model), one column per entry of `columns`. A header click
// sorts by that column, a second click on it reverses, a Ctrl+click removes
// the sorting. The focused row and the data set's current row follow each
// other, matched by the key field's value. Nothing is edited, inserted or
// deleted; columns can be moved and resized, and nothing of it is kept.
class DataGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QColor headerColor READ headerColor WRITE setHeaderColor)
    Q_PROPERTY(QFont headerFont READ headerFont WRITE setHeaderFont)
    Q_PROPERTY(int headerFontPixelSize READ headerFontPixelSize WRITE setHeaderFontPixelSize)
    Q_PROPERTY(QStringList columns READ columns WRITE setColumns)

public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    QString keyField() const;
    void setKeyField(const QString &fieldName);

    QColor headerColor() const { return m_headerColor; }
    void setHeaderColor(const QColor &color);

    // The column headers' font; what it leaves unset comes from the grid's
    // font. Layouts give its height in pixels through headerFontPixelSize.
    QFont headerFont() const { return m_headerFont; }
    void setHeaderFont(const QFont &font);
    int headerFontPixelSize() const { return m_headerFont.pixelSize(); }
    void setHeaderFontPixelSize(int pixels);

    // Entries "name|caption|field|width"; width 0 takes the default width:
    // the larger of the caption's width in the header font + 6 and, once the
    // field is known in an open data set, its display width in characters
    // times the width of "0" in the grid's font + 4.
    QStringList columns() const { return m_columnSpecs; }
    void setColumns(const QStringList &specs);
    QList<DataGridColumn *> gridColumns() const { return m_columns; }

    db::DataSource *dataSource() const;
    void setDataSource(db::DataSource *source);

    DataGridModel *gridModel() const { return m_model; }

    // The focused (current) row as shown; -1 when none.
    int focusedRow() const;

    // The width the default rule gives the column at `index` now.
    int defaultColumnWidth(int index) const;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyboardSearch(const QString &search) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onHeaderClicked(int logicalIndex);
    void onDataSetCurrentRowChanged();
    void onReloaded();
    void followDataSetCurrentRow();
    void showSortIndicator();
    void applyDefaultWidths();
    void fitRowHeightToFont();
    void updateHeaderStyle();
    void applyHeaderFont();
    void rememberFieldWidths();

    DataGridModel *m_model = nullptr;
    QPointer<db::DataSource> m_source;
    QStringList m_columnSpecs;
    QList<DataGridColumn *> m_columns;
    QList<int> m_fieldWidths;   // display width in characters per column, 0 unknown
    QList<bool> m_userSized;    // resized by the user: the default rule stops
    QColor m_headerColor{0xEF, 0xE9, 0xE0};
    QFont m_headerFont;
    Qt::KeyboardModifiers m_headerClickModifiers;
    bool m_syncing = false;
    bool m_settingWidths = false;
};

} // namespace velistra::ui
