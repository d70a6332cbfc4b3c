#pragma once

#include "platform/db/DataSet.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace velistra::testing {

// An in-memory data set: fields with display widths, rows, a current row.
// Changes notify like a query does (held back while controls are held).
class FakeDataSet : public db::DataSet
{
    Q_OBJECT

public:
    struct Field
    {
        QString name;
        int displayWidth = 10;
    };

    explicit FakeDataSet(QObject *parent = nullptr);

    // Opens with these fields and rows; the current row is the first, if any.
    void open(const QList<Field> &fields, const QList<QVariantList> &rows);
    void close();
    // New passing rows (as a filter or a re-run would give); current row first.
    void setRows(const QList<QVariantList> &rows);

    // Makes setCurrentRow() fail after moving, as a failing detail re-run does.
    void setFailOnMove(bool fail) { m_failOnMove = fail; }
    int moveCount() const { return m_moveCount; }

    bool isActive() const override { return m_active; }
    QStringList fieldNames() const override;
    int fieldDisplayWidth(int field) const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) override;

private:
    bool m_active = false;
    QList<Field> m_fields;
    QList<QVariantList> m_rows;
    int m_current = -1;
    bool m_failOnMove = false;
    int m_moveCount = 0;
};

} // namespace velistra::testing
