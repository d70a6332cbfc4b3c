/*
 * Wires a QTableView to a DataGridModel and keeps the grid's focused row and the data source's
 * current row in step. setColumns builds DataGridColumn children and hands their captions and
 * fields to the model. Each model reload refreshes the learnt field widths, reapplies the default
 * widths and moves the focus to the data set's current row. m_syncing breaks the loop between
 * currentChanged and the source's currentRowChanged. m_settingWidths keeps width changes made by
 * the code from counting as the user's.
 */
#include "platform/ui/DataGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGridColumn.h"
#include "platform/ui/DataGridModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace velistra::ui {

namespace {

// Pixels added to a caption's width, to a field's width in characters, and to the font height to
// give the row height.
constexpr int captionPadding = 6;
constexpr int cellPadding = 4;
constexpr int rowPadding = 4;

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new DataGridModel(this))
{
    // NoEditTriggers together with single row selection makes the grid read-only and keeps the
    // selection to one whole row.
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false); // Tab leaves the grid for the next control
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();

    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(true);
    // Section -1 shows no arrow until a sort is chosen.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // The viewport filter records the modifiers that onHeaderClicked reads; the header filter
    // catches font changes so the default widths can be redone.
    header->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    // Only resizes the code did not make itself mark a column as user-sized; the range check skips
    // sections the list does not cover.
    connect(header, &QHeaderView::sectionResized, this, [this](int logicalIndex, int, int) {
        if (!m_settingWidths && logicalIndex >= 0 && logicalIndex < m_userSized.size())
            m_userSized[logicalIndex] = true;
    });
    connect(m_model, &DataGridModel::reloaded, this, &DataGrid::onReloaded);

    // The header gets its colours and font at once, and the rows get their height from the current
    // font.
    updateHeaderStyle();
    applyHeaderFont();
    fitRowHeightToFont();
}

DataGrid::~DataGrid() = default;

QString DataGrid::keyField() const
{
    return m_model->keyField();
}

void DataGrid::setKeyField(const QString &fieldName)
{
    m_model->setKeyField(fieldName);
}

void DataGrid::setHeaderColor(const QColor &color)
{
    m_headerColor = color;
    updateHeaderStyle();
}

void DataGrid::updateHeaderStyle()
{
    QHeaderView *header = horizontalHeader();
    // The palette's dark colour draws the section separators: %1 is the header colour, %2 the line
    // colour.
    const QString line = palette().color(QPalette::Dark).name();
    header->setStyleSheet(QStringLiteral(
        "QHeaderView { background-color: %1; border: none; }"
        "QHeaderView::section { background-color: %1; border: none;"
        " border-right: 1px solid %2; border-bottom: 1px solid %2; padding: 1px 3px; }")
                              .arg(m_headerColor.name(), line));
    // The Button and Window roles carry the header colour as well as the style sheet.
    QPalette colours = header->palette();
    colours.setColor(QPalette::Button, m_headerColor);
    colours.setColor(QPalette::Window, m_headerColor);
    header->setPalette(colours);
}

void DataGrid::setHeaderFont(const QFont &font)
{
    m_headerFont = font;
    applyHeaderFont();
}

void DataGrid::setHeaderFontPixelSize(int pixels)
{
    // Zero or a negative size is ignored, and the font keeps its current size.
    if (pixels <= 0)
        return;
    m_headerFont.setPixelSize(pixels);
    applyHeaderFont();
}

void DataGrid::applyHeaderFont()
{
    // The header's style sheet (its colour) cuts it off from the fonts its
    // parent hands down, so it gets its font here whenever either changes.
    // The header's font change brings the default widths up to date.
    QFont shown = m_headerFont.resolve(font());
    // Properties left unset in m_headerFont are filled from the grid's font; the full mask makes
    // the header treat the result as set in full.
    shown.setResolveMask(QFont::AllPropertiesResolved);
    horizontalHeader()->setFont(shown);
}

void DataGrid::setColumns(const QStringList &specs)
{
    m_columnSpecs = specs;
    // Every DataGridColumn built by an earlier call is deleted before the new ones are built.
    qDeleteAll(m_columns);
    m_columns.clear();

    QList<DataGridModel::Column> modelColumns;
    for (const QString &spec : specs) {
        // Example: "id|No.|ID|40" gives name "id", caption "No.", field "ID" and stored width 40.
        // Missing parts become empty strings, and a missing, non-numeric or negative width becomes
        // 0.
        const QStringList parts = spec.split(QLatin1Char('|'));
        const int index = int(m_columns.size());
        auto *column = new DataGridColumn(parts.value(0), parts.value(1), parts.value(2),
                                          qMax(0, parts.value(3).toInt()), index, this);
        m_columns.append(column);
        modelColumns.append({column->caption(), column->fieldName()});
    }
    // Learnt widths and user-sized marks restart at 0 and false for every new column.
    m_fieldWidths = QList<int>(m_columns.size(), 0);
    m_userSized = QList<bool>(m_columns.size(), false);

    {
        // The model reset re-creates the header sections, and their resizes must not mark columns
        // as user-sized; the rollback clears the flag when the block ends.
        QScopedValueRollback settling(m_settingWidths, true);
        m_model->setColumns(modelColumns);
    }
    // The model's setColumns clears its sort, so the indicator is cleared to match.
    showSortIndicator();
    applyDefaultWidths();
}

db::DataSource *DataGrid::dataSource() const
{
    return m_source;
}

void DataGrid::setDataSource(db::DataSource *source)
{
    // Only this grid's connections to the old source are dropped.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &db::DataSource::currentRowChanged, this, &DataGrid::onDataSetCurrentRowChanged);
    // If the model already has this source, its setDataSource would return without reloading, so
    // the grid follows the current row itself. Otherwise the model reloads, and onReloaded follows
    // the row.
    if (m_model->dataSource() == source)
        followDataSetCurrentRow();
    else
        m_model->setDataSource(source);
}

int DataGrid::focusedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int DataGrid::defaultColumnWidth(int index) const
{
    if (index < 0 || index >= m_columns.size())
        return 0;
    // Example: a caption 50 pixels wide in the header font gives 56. A field of 10 characters,
    // with "0" 7 pixels wide in the grid font, gives 74. The column takes 74.
    const int byCaption = horizontalHeader()->fontMetrics().horizontalAdvance(m_columns.at(index)->caption())
                        + captionPadding;
    const int characters = m_fieldWidths.value(index);
    const int byField = characters > 0
        ? characters * fontMetrics().horizontalAdvance(QLatin1Char('0')) + cellPadding
        : 0;
    return qMax(byCaption, byField);
}

void DataGrid::applyDefaultWidths()
{
    QScopedValueRollback settling(m_settingWidths, true);
    for (int i = 0; i < m_columns.size(); ++i) {
        // Columns the user resized keep their width; a stored width above 0 wins over the default
        // rule.
        if (m_userSized.value(i))
            continue;
        const int stored = m_columns.at(i)->storedWidth();
        setColumnWidth(i, stored > 0 ? stored : defaultColumnWidth(i));
    }
}

void DataGrid::rememberFieldWidths()
{
    const db::DataSet *source = m_model->dataSet();
    // With no data set, or a closed one, the widths learnt earlier are kept rather than cleared.
    if (!source || !source->isActive())
        return; // widths once learnt stay
    for (int i = 0; i < m_columns.size(); ++i) {
        const int field = source->fieldIndex(m_columns.at(i)->fieldName());
        // Fields the data set lacks leave their learnt width unchanged; a negative display width
        // counts as 0.
        if (field >= 0)
            m_fieldWidths[i] = qMax(0, source->fieldDisplayWidth(field));
    }
}

void DataGrid::fitRowHeightToFont()
{
    QHeaderView *rows = verticalHeader();
    const int height = fontMetrics().height() + rowPadding;
    // The minimum section size is lowered when needed, so a small font can still give shorter
    // rows.
    rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);
}

// The widths learnt from the fresh data set come first so the default widths can use them; the
// focus moves last.
void DataGrid::onReloaded()
{
    rememberFieldWidths();
    applyDefaultWidths();
    followDataSetCurrentRow();
}

void DataGrid::onDataSetCurrentRowChanged()
{
    // A change this grid caused itself through currentChanged is ignored.
    if (m_syncing)
        return;
    // A reload held back while the data set's controls were disabled runs before the lookup, so
    // the focus lands on fresh rows.
    m_model->reloadIfPending();
    followDataSetCurrentRow();
}

void DataGrid::followDataSetCurrentRow()
{
    const db::DataSet *source = m_model->dataSet();
    if (!source)
        return;
    // The data set's current row is mapped to its shown row; if there is no match, the focus stays
    // where it is.
    const int shown = m_model->rowOfDataSetRow(source->currentRow());
    if (shown < 0)
        return;
    const QModelIndex current = currentIndex();
    // Without a current cell, the leftmost shown column is used; qMax turns the -1 of an empty
    // header into column 0.
    const int column = current.isValid() ? current.column() : horizontalHeader()->logicalIndex(0);
    const QModelIndex target = m_model->index(shown, qMax(0, column));
    // The currentChanged that setCurrentIndex triggers must not write the row back to the data
    // set.
    QScopedValueRollback syncing(m_syncing, true);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Changes made during a model reload, changes the grid made itself, and invalid indexes are
    // not passed on to the data set.
    if (m_syncing || m_model->isReloading() || !current.isValid())
        return;
    db::DataSet *source = m_model->dataSet();
    if (!source)
        return;
    const int row = m_model->dataSetRowOf(current.row());
    // If the row is already current, setCurrentRow is skipped and no detail queries run again.
    if (row < 0 || row == source->currentRow())
        return;
    // The source's currentRowChanged, raised while setCurrentRow runs, must not move the focus
    // back.
    QScopedValueRollback syncing(m_syncing, true);
    // Moving the current row re-runs detail queries, which may fail; the
    // failure goes to the default handler, not through the view's frames.
    Application::guarded([&] { source->setCurrentRow(row); });
}

void DataGrid::onHeaderClicked(int logicalIndex)
{
    // Ctrl, as held at the last press or release on the header, removes the sort. A click on the
    // sorted column flips its order, and any other column sorts ascending. Example: ascending on
    // column 2, a click on 2 gives descending, then a click on 3 gives column 3 ascending.
    if (m_headerClickModifiers & Qt::ControlModifier)
        m_model->sort(-1);
    else if (m_model->sortColumn() == logicalIndex)
        m_model->sort(logicalIndex, m_model->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                : Qt::AscendingOrder);
    else
        m_model->sort(logicalIndex, Qt::AscendingOrder);
    showSortIndicator();
    // After a new sort the current row may sit elsewhere, so it is scrolled into view.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DataGrid::showSortIndicator()
{
    horizontalHeader()->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
}

void DataGrid::keyboardSearch(const QString &)
{
    // Typing moves nothing: the grid has no incremental search.
}

bool DataGrid::event(QEvent *event)
{
    // The base handling runs first, so the parent and font changes are handled after the toolkit
    // has applied them.
    const bool handled = QTableView::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        // Moving to another panel keeps the grid shown (the toolkit hides a
        // shown widget when it changes parent); an explicit hide stays.
        if (parentWidget() && isHidden() && !testAttribute(Qt::WA_WState_ExplicitShowHide))
            show();
        break;
    case QEvent::FontChange:
        // Row height, the header font (which takes its unset properties from the grid font) and
        // the default widths all depend on the grid's font.
        fitRowHeightToFont();
        applyHeaderFont();
        applyDefaultWidths();
        break;
    default:
        break;
    }
    return handled;
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = horizontalHeader();
    if (watched == header->viewport()) {
        // The modifiers of the latest press or release are the ones onHeaderClicked reads.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            m_headerClickModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    } else if (watched == header && event->type() == QEvent::FontChange) {
        // A header font change alters caption widths, so every column not sized by hand is
        // resized.
        applyDefaultWidths();
    }
    // The event is never consumed here; it always goes on to the base filter.
    return QTableView::eventFilter(watched, event);
}

} // namespace velistra::ui
