/*
 * Builds and reads query results over a RowStore: a result either lists rows of a shared store or
 * fills one of its own, made on the first append, and every read goes through the row list to the
 * store row.
 */
#include "platform/db/ResultSet.h"

#include <QChar>

namespace velistra::db {

QString foldedCase(QStringView text)
{
    // Each UTF-16 unit folds to one unit, so the length stays the same.
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = text[i].toCaseFolded();
    return folded;
}

ResultSet::ResultSet(QList<FieldInfo> fields)
    : m_fields(std::move(fields))
{
}

ResultSet::ResultSet(QList<FieldInfo> fields, std::shared_ptr<const RowStore> store, std::vector<std::uint32_t> rows)
    : m_fields(std::move(fields))
    , m_store(std::move(store))
    , m_rows(std::move(rows))
{
}

RowStore &ResultSet::building()
{
    if (!m_ownStore) {
        m_ownStore = std::make_shared<RowStore>(columnCount());
        m_store = m_ownStore;
    }
    return *m_ownStore;
}

void ResultSet::rowMaybeComplete()
{
    // The store counts a row only once its last column is in; with three columns the third append
    // lifts its count from 0 to 1, above the list's 0, and store row 0 is listed.
    if (m_ownStore->rowCount() > rowCount())
        m_rows.push_back(std::uint32_t(m_ownStore->rowCount() - 1));
}

void ResultSet::appendNull()
{
    building().appendNull();
    rowMaybeComplete();
}

void ResultSet::appendInteger(std::int64_t value)
{
    building().appendInteger(value);
    rowMaybeComplete();
}

void ResultSet::appendReal(double value)
{
    building().appendReal(value);
    rowMaybeComplete();
}

void ResultSet::appendText(QStringView text)
{
    // The store keeps text as UTF-8, so the UTF-16 text is converted first.
    const QByteArray utf8 = text.toUtf8();
    building().appendText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    rowMaybeComplete();
}

void ResultSet::appendUtf8(std::string_view utf8)
{
    building().appendText(utf8);
    rowMaybeComplete();
}

QVariant ResultSet::value(int row, int column) const
{
    switch (kind(row, column)) {
    case CellKind::Null: return QVariant();
    case CellKind::Integer: return QVariant(qlonglong(integer(row, column)));
    case CellKind::Real: return QVariant(real(row, column));
    case CellKind::Text: {
        const std::string_view text = utf8(row, column);
        return QVariant(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    }
    return QVariant();
}

} // namespace velistra::db
