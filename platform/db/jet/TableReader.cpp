#include "platform/db/jet/TableReader.h"

#include "platform/db/jet/JetText.h"

#include <algorithm>
#include <array>

namespace velistra::db::jetread {

namespace {

// Reserving memory ahead is only a hint; never ask for more than this at once.
constexpr std::size_t mostReservedBytes = std::size_t(256) << 20;
// A decimal value: a sign byte and a 128-bit magnitude in four 32-bit words,
// the most significant word first.
constexpr int decimalSize = 17;
constexpr int mostDecimalScale = 28;

JetColumnKind kindOf(const MdbColumn *column)
{
    switch (column->col_type) {
    case MDB_TEXT: return JetColumnKind::Text;
    case MDB_MEMO: return JetColumnKind::Memo;
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return JetColumnKind::Integer;
    case MDB_FLOAT:
    case MDB_DOUBLE: return JetColumnKind::Real;
    case MDB_BINARY:
    case MDB_OLE: return JetColumnKind::Binary;
    default: return JetColumnKind::Other;
    }
}

// The size libmdb expects of a value it turns into text itself.
int libmdbTextSize(int type)
{
    switch (type) {
    case MDB_COMPLEX: return 4;
    case MDB_REPID: return 16;
    default: return 8;
    }
}

// Sign byte, then a 128-bit magnitude as four little-endian 32-bit
// words, the most significant first; scale digits after the point.
bool decimalText(const unsigned char *data, int scale, std::string &out)
{
    if (scale < 0 || scale > mostDecimalScale)
        return false;
    std::array<quint32, 4> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = get32(data + 1 + 4 * i);
    std::string digits;
    auto nonZero = [&words] { return std::any_of(words.begin(), words.end(), [](quint32 w) { return w != 0; }); };
    while (nonZero()) {
        quint64 remainder = 0;
        for (quint32 &word : words) {
            const quint64 current = (remainder << 32) | word;
            word = quint32(current / 10);
            remainder = current % 10;
        }
        digits.push_back(char('0' + remainder));
    }
    while (int(digits.size()) <= scale)
        digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    out.clear();
    if (data[0] & 0x80)
        out += '-';
    out.append(digits, 0, digits.size() - std::size_t(scale));
    if (scale > 0) {
        out += '.';
        out.append(digits, digits.size() - std::size_t(scale), std::string::npos);
    }
    return true;
}

} // namespace

TableReader::TableReader(const JetFile &file, MdbTableDef *table, const QString &name)
    : m_file(file)
    , m_mdb(file.mdb())
    , m_table(table)
    , m_name(name)
    , m_walker(file, table, name)
    , m_longValues(file, name)
{
}

JetTable TableReader::describe() const
{
    JetTable result;
    result.name = m_name;
    for (unsigned int i = 0; i < m_table->num_cols; ++i) {
        const MdbColumn *column = columnAt(m_table, i);
        JetColumn info;
        info.name = QString::fromUtf8(column->name);
        info.kind = kindOf(column);
        // Jet 4.0 stores a text column's size in bytes of UCS-2.
        if (info.kind == JetColumnKind::Text)
            info.size = column->col_size / 2;
        result.columns.append(info);
    }
    // A row takes at least eight bytes of the file; text takes at most
    // half as much again in UTF-8 as in the file.
    const auto fileBytes = std::size_t(m_file.size());
    result.expectedRows = std::min<std::size_t>(m_table->num_rows, fileBytes / 8);
    result.expectedTextBytes = std::min(fileBytes + fileBytes / 2, mostReservedBytes);
    return result;
}

void TableReader::readRows(JetTableSink &sink)
{
    const unsigned int columnCount = m_table->num_cols;
    m_values.resize(columnCount);
    m_texts.resize(columnCount);
    m_walker.forEachRow([&](const MdbField *fields) {
        for (unsigned int i = 0; i < columnCount; ++i) {
            const MdbField &field = fields[i];
            if (field.colnum < 0 || static_cast<unsigned int>(field.colnum) >= columnCount)
                m_walker.damaged(QStringLiteral("a row names an unknown column"));
            m_values[field.colnum] = decode(columnAt(m_table, field.colnum), field, field.colnum);
        }
        sink.addRow(m_values);
    });
}

JetValue TableReader::text(int index)
{
    JetValue value;
    value.kind = JetValue::Kind::Text;
    value.text = m_texts[index];
    return value;
}

JetValue TableReader::decode(const MdbColumn *column, const MdbField &field, int index)
{
    JetValue value;
    if (column->col_type == MDB_BOOL) {
        // A yes/no value lives in the null mask: a set bit means yes.
        value.kind = JetValue::Kind::Integer;
        value.integer = field.is_null ? 0 : 1;
        return value;
    }
    if (field.is_null)
        return value;
    const unsigned char *data = m_walker.bytesOf(field);

    switch (column->col_type) {
    case MDB_TEXT:
        decodeJetText(data, std::size_t(field.siz), m_texts[index]);
        return text(index);
    case MDB_MEMO:
        return m_longValues.text(data, std::size_t(field.siz), m_texts[index]) ? text(index) : value;
    case MDB_BYTE:
        m_walker.requireSize(field, 1);
        value.kind = JetValue::Kind::Integer;
        value.integer = data[0];
        return value;
    case MDB_INT:
        m_walker.requireSize(field, 2);
        value.kind = JetValue::Kind::Integer;
        value.integer = qFromLittleEndian<qint16>(data);
        return value;
    case MDB_LONGINT:
        m_walker.requireSize(field, 4);
        value.kind = JetValue::Kind::Integer;
        value.integer = qFromLittleEndian<qint32>(data);
        return value;
    case MDB_FLOAT:
        m_walker.requireSize(field, 4);
        value.kind = JetValue::Kind::Real;
        value.real = qFromLittleEndian<float>(data);
        return value;
    case MDB_DOUBLE:
        m_walker.requireSize(field, 8);
        value.kind = JetValue::Kind::Real;
        value.real = qFromLittleEndian<double>(data);
        return value;
    case MDB_NUMERIC:
        // libmdb's column keeps the scale in what it calls the precision.
        if (field.siz != decimalSize || !decimalText(data, column->col_prec, m_texts[index]))
            return value;
        return text(index);
    case MDB_MONEY:
    case MDB_DATETIME:
    case MDB_COMPLEX:
    case MDB_REPID: {
        if (field.siz != libmdbTextSize(column->col_type))
            return value;
        char *converted = mdb_col_to_string(m_mdb, m_mdb->pg_buf, field.start, column->col_type, field.siz);
        if (!converted)
            return value;
        m_texts[index].assign(converted);
        g_free(converted);
        return text(index);
    }
    default:
        // Pictures, documents and raw bytes have no text form.
        return value;
    }
}

} // namespace velistra::db::jetread
