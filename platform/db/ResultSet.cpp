#include "platform/db/ResultSet.h"

#include <QChar>

#include <bit>

namespace velistra::db {

QString foldedCase(QStringView text)
{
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

void ResultSet::appendCell(const Cell &cell)
{
    m_cells.push_back(cell);
    if (!m_fields.isEmpty() && m_cells.size() % std::size_t(m_fields.size()) == 0)
        ++m_rowCount;
    m_folded = false;
}

void ResultSet::appendNull()
{
    appendCell({});
}

void ResultSet::appendInteger(std::int64_t value)
{
    appendCell({CellKind::Integer, 0, value});
}

void ResultSet::appendReal(double value)
{
    appendCell({CellKind::Real, 0, std::bit_cast<std::int64_t>(value)});
}

void ResultSet::appendText(QStringView text)
{
    const auto offset = std::int64_t(m_text.size());
    m_text.append(text);
    appendCell({CellKind::Text, std::int32_t(text.size()), offset});
}

void ResultSet::appendUtf8(const char *text, int length)
{
    const auto offset = std::int64_t(m_text.size());
    m_text.append(QString::fromUtf8(text, length));
    appendCell({CellKind::Text, std::int32_t(m_text.size() - offset), offset});
}

QVariant ResultSet::value(int row, int column) const
{
    const Cell &c = cell(row, column);
    switch (c.kind) {
    case CellKind::Null: return QVariant();
    case CellKind::Integer: return QVariant(qlonglong(c.payload));
    case CellKind::Real: return QVariant(std::bit_cast<double>(c.payload));
    case CellKind::Text: return QVariant(text(row, column).toString());
    }
    return QVariant();
}

QStringView ResultSet::text(int row, int column) const
{
    const Cell &c = cell(row, column);
    if (c.kind != CellKind::Text)
        return {};
    return QStringView(m_text).mid(c.payload, c.length);
}

QStringView ResultSet::foldedTextView(int row, int column) const
{
    const Cell &c = cell(row, column);
    if (c.kind != CellKind::Text)
        return {};
    if (!m_folded) {
        m_foldedText = foldedCase(m_text);
        m_folded = true;
    }
    return QStringView(m_foldedText).mid(c.payload, c.length);
}

QString ResultSet::foldedText(int row, int column) const
{
    const Cell &c = cell(row, column);
    switch (c.kind) {
    case CellKind::Null: return QString();
    case CellKind::Integer: return QString::number(c.payload);
    case CellKind::Real: return foldedCase(QString::number(std::bit_cast<double>(c.payload)));
    case CellKind::Text: return foldedTextView(row, column).toString();
    }
    return QString();
}

} // namespace velistra::db
