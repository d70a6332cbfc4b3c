/*
 * Implements a query that keeps its whole result in m_rows and exposes only the rows passing the
 * filter, through m_passing, a list of indexes into m_rows. The current row is an index into
 * m_passing. open() runs the SQL through the connection with positional parameters, filled first
 * from an open master. Filter changes only recompute m_passing and do not re-run the SQL. Each
 * change of rows or current row notifies views and detail queries, and a detail re-runs in
 * masterChanged.
 */
#include "platform/db/AdoQuery.h"

#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/DataSource.h"

#include <QMetaEnum>

namespace velistra::db {

namespace {

// Display widths for field types that carry no size of their own.
constexpr int integerWidth = 11;
constexpr int floatWidth = 16;
constexpr int otherWidth = 20;

} // namespace

AdoQuery::CursorType AdoQuery::cursorTypeFromName(const QString &name, bool *ok)
{
    const QMetaEnum types = QMetaEnum::fromType<CursorType>();
    if (name.startsWith(QLatin1String("ct"))) {
        bool found = false;
        const int value = types.keyToValue(name.mid(2).toLatin1().constData(), &found);
        if (found) {
            if (ok)
                *ok = true;
            return CursorType(value);
        }
    }
    if (ok)
        *ok = false;
    return CursorType::Unspecified;
}

AdoQuery::AdoQuery(QObject *parent)
    : DataSet(parent)
{
}

AdoQuery::~AdoQuery()
{
    // Unregisters from the master data source and the connection, so neither keeps this query in
    // its lists.
    if (m_dataSource)
        m_dataSource->removeDetail(this);
    if (m_connection)
        m_connection->detachQuery(this);
}

AdoConnection *AdoQuery::connection() const
{
    return m_connection;
}

void AdoQuery::setConnection(AdoConnection *connection)
{
    if (m_connection == connection)
        return;
    // A real change of connection closes the current result first. Setting the same connection
    // returns earlier and keeps it open.
    close();
    if (m_connection)
        m_connection->detachQuery(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attachQuery(this);
}

void AdoQuery::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    // The parameter list is rebuilt from the placeholders, discarding earlier values and types. A
    // later setParameters must keep the count equal, or run() throws.
    m_placeholders = SqlPlaceholders::parse(sqlText());
    QList<Parameter> parameters;
    for (const QString &name : std::as_const(m_placeholders.names)) {
        Parameter parameter;
        parameter.name = name;
        parameters.append(parameter);
    }
    m_parameters = parameters;
}

void AdoQuery::setParameters(const QList<Parameter> &parameters)
{
    m_parameters = parameters;
}

void AdoQuery::setDataSource(DataSource *master)
{
    if (m_dataSource == master)
        return;
    if (m_dataSource)
        m_dataSource->removeDetail(this);
    m_dataSource = master;
    if (m_dataSource)
        m_dataSource->addDetail(this);
}

void AdoQuery::setFilter(const QString &text)
{
    if (text == m_filter)
        return;
    if (m_active && m_filtered) {
        // The passing rows are computed before m_filter is assigned, so a filter that throws
        // leaves the old text in force. On a closed or unfiltered query the text is only stored.
        std::vector<int> passing = passingRows(m_rows, text, true);
        m_filter = text;
        showRows(std::move(passing));
        return;
    }
    m_filter = text;
}

void AdoQuery::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (m_active) {
        // Same order as setFilter: a failing filter leaves m_filtered unchanged.
        std::vector<int> passing = passingRows(m_rows, m_filter, filtered);
        m_filtered = filtered;
        showRows(std::move(passing));
        return;
    }
    m_filtered = filtered;
}

void AdoQuery::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

void AdoQuery::open()
{
    if (m_active)
        return;
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: Missing Connection or ConnectionString").arg(objectName()));
    // Order matters: open the connection, take parameters from the master, index the compared
    // columns, then run. m_active is set only after the run and the filter succeed, so any
    // exception leaves the query closed.
    m_connection->open();
    fillParametersFromMaster();
    m_connection->indexColumns(m_placeholders.comparedColumns);
    ResultSet rows = run();
    std::vector<int> passing = passingRows(rows, m_filter, m_filtered);

    m_rows = std::move(rows);
    m_active = true;
    showRows(std::move(passing));
}

void AdoQuery::close()
{
    if (!m_active)
        return;
    // Views and details are notified after the rows are gone, so they see an empty query.
    dropResult();
    notifyDataChanged();
    notifyDetails();
}

void AdoQuery::dropResult()
{
    m_active = false;
    m_rows = ResultSet();
    m_passing.clear();
    m_currentRow = -1;
}

int AdoQuery::recordCount() const
{
    // Unlike rowCount, which returns 0 on a closed query, this raises an error.
    if (!m_active)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
    return int(m_passing.size());
}

FieldInfo AdoQuery::fieldInfo(int field) const
{
    if (!m_active || field < 0 || field >= m_rows.columnCount())
        return {};
    return m_rows.fields().at(field);
}

QStringList AdoQuery::fieldNames() const
{
    QStringList names;
    if (!m_active)
        return names;
    for (const FieldInfo &field : m_rows.fields())
        names.append(field.name);
    return names;
}

int AdoQuery::fieldDisplayWidth(int field) const
{
    const FieldInfo info = fieldInfo(field);
    switch (info.type) {
    case FieldType::FixedChar:
    // Strings use their declared size, so a 50-character column is 50 wide.
    case FieldType::WideString: return info.size;
    case FieldType::Integer: return integerWidth;
    case FieldType::Float: return floatWidth;
    default: return otherWidth;
    }
}

int AdoQuery::rowCount() const
{
    return m_active ? int(m_passing.size()) : 0;
}

QVariant AdoQuery::value(int row, int field) const
{
    if (!m_active || row < 0 || row >= int(m_passing.size()) || field < 0 || field >= m_rows.columnCount())
        return QVariant();
    // The visible row is mapped through m_passing. With m_passing {3, 7}, row 1 reads row 7 of
    // m_rows.
    return m_rows.value(m_passing[std::size_t(row)], field);
}

void AdoQuery::setCurrentRow(int row)
{
    // Invalid rows and the current row itself are ignored without any notification.
    if (!m_active || row < 0 || row >= int(m_passing.size()) || row == m_currentRow)
        return;
    m_currentRow = row;
    notifyCurrentRowChanged();
    notifyDetails();
}

DataSet *AdoQuery::openMaster() const
{
    DataSet *master = m_dataSource ? m_dataSource->dataSet() : nullptr;
    // An inactive master counts as no master, so the parameters keep their values.
    return master && master->isActive() ? master : nullptr;
}

void AdoQuery::fillParametersFromMaster()
{
    DataSet *master = openMaster();
    if (!master)
        return;
    // Type and size are copied only from an AdoQuery master; other masters supply just the value.
    const auto *masterQuery = qobject_cast<const AdoQuery *>(master);
    const int row = master->currentRow();
    for (Parameter &parameter : m_parameters) {
        // Parameters are matched to master fields by name; a parameter with no such field keeps
        // its value.
        const int field = master->fieldIndex(parameter.name);
        if (field < 0)
            continue;
        if (masterQuery) {
            const FieldInfo info = masterQuery->fieldInfo(field);
            parameter.dataType = info.type;
            parameter.size = info.size;
        }
        // A master with no current row, for example an empty one, gives a null value.
        parameter.value = row >= 0 ? master->value(row, field) : QVariant();
    }
}

ResultSet AdoQuery::run()
{
    // With two placeholders and one parameter, for example, this throws before any SQL runs.
    if (m_parameters.size() != m_placeholders.names.size()) {
        throw EDatabaseError(QStringLiteral("%1: the SQL has %2 placeholders but the query holds %3 parameters.")
                                 .arg(objectName())
                                 .arg(m_placeholders.names.size())
                                 .arg(m_parameters.size()));
    }
    QList<QVariant> values;
    for (const Parameter &parameter : std::as_const(m_parameters))
        values.append(parameter.value);
    // Values are passed in parameter order, matching the placeholders in the positional text.
    return m_connection->execute(m_placeholders.positionalText, values);
}

std::vector<int> AdoQuery::passingRows(const ResultSet &rows, const QString &filterText, bool filtered) const
{
    // An unfiltered query parses an empty text instead, so both cases go through select.
    return FilterExpression::parse(filtered ? filterText : QString()).select(rows);
}

void AdoQuery::showRows(std::vector<int> passing)
{
    m_passing = std::move(passing);
    // The query stands on the first passing row, or on -1 when none pass.
    m_currentRow = m_passing.empty() ? -1 : 0;
    notifyDataChanged();
    notifyDetails();
}

void AdoQuery::masterChanged()
{
    if (!m_active || !openMaster())
        return;
    {
        // The hold covers the re-run and the data notification and ends before the details are
        // notified.
        const ControlsHold hold(this);
        try {
            fillParametersFromMaster();
            ResultSet rows = run();
            std::vector<int> passing = passingRows(rows, m_filter, m_filtered);
            m_rows = std::move(rows);
            m_passing = std::move(passing);
            m_currentRow = m_passing.empty() ? -1 : 0;
        } catch (...) {
            // Without a result set the query cannot stay open.
            dropResult();
            notifyDataChanged();
            throw;
        }
        notifyDataChanged();
    }
    // Details re-run only after a successful re-run, with this query already on its first passing
    // row.
    notifyDetails();
}

} // namespace velistra::db
