#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/Parameter.h"
#include "platform/db/ResultSet.h"
#include "platform/db/SqlPlaceholders.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

namespace velistra::db {

class AdoConnection;

// A query over the connection's tables with a static result set held here.
// The filter is evaluated over every row held, without going back to the
// database. With a master data source, the query is a detail: it re-runs
// whenever the master's rows change or its current row moves, its
// parameters taken from the master's fields of the same names.
class AdoQuery : public DataSet
{
    Q_OBJECT

public:
    enum class CursorType { Unspecified, OpenForwardOnly, Keyset, Dynamic, Static };
    Q_ENUM(CursorType)
    // "ctStatic" -> Static; Unspecified, with *ok false, for others.
    static CursorType cursorTypeFromName(const QString &name, bool *ok = nullptr);

    explicit AdoQuery(QObject *parent = nullptr);
    ~AdoQuery() override;

    AdoConnection *connection() const;
    void setConnection(AdoConnection *connection);
    // Every result set is static, whatever is set here.
    CursorType cursorType() const { return m_cursorType; }
    void setCursorType(CursorType type) { m_cursorType = type; }

    // The lines are joined with line breaks. Setting the text makes one
    // parameter per placeholder, named after it, in order.
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    QList<Parameter> parameters() const { return m_parameters; }
    void setParameters(const QList<Parameter> &parameters);

    DataSource *dataSource() const { return m_dataSource; }
    void setDataSource(DataSource *master);

    QString filter() const { return m_filter; }
    // The same text (letter case included) changes nothing. On an open,
    // filtered query the new text is put in force over all rows held, the
    // query stands on the first passing row and its details re-run; a text
    // that cannot be used raises EDatabaseError and the old one stays.
    void setFilter(const QString &text);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    bool active() const { return m_active; }
    void setActive(bool active);
    // Raises EDatabaseError when the connection cannot open or the query
    // cannot run; the query stays closed then.
    void open();
    void close();

    // The rows that pass the filter; raises EDatabaseError when closed.
    int recordCount() const;

    FieldInfo fieldInfo(int field) const;

    // DataSet
    bool isActive() const override { return m_active; }
    QStringList fieldNames() const override;
    int fieldDisplayWidth(int field) const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    int currentRow() const override { return m_currentRow; }
    void setCurrentRow(int row) override;

protected:
    void masterChanged() override;

private:
    DataSet *openMaster() const;
    void fillParametersFromMaster();
    ResultSet run();
    std::vector<int> passingRows(const ResultSet &rows, const QString &filterText, bool filtered) const;
    void showRows(std::vector<int> passing);
    void dropResult();

    QPointer<AdoConnection> m_connection;
    CursorType m_cursorType = CursorType::OpenForwardOnly;
    QStringList m_sql;
    SqlPlaceholders m_placeholders;
    QList<Parameter> m_parameters;
    QPointer<DataSource> m_dataSource;
    QString m_filter;
    bool m_filtered = false;

    bool m_active = false;
    ResultSet m_rows;
    std::vector<int> m_passing; // indexes into m_rows, in order
    int m_currentRow = -1;      // index into m_passing
};

} // namespace velistra::db
