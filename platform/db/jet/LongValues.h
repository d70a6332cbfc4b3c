#pragma once

#include <QString>

#include <mdbtools.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace velistra::db::jetread {

class JetFile;

// Long text (memo) values of one table: kept in the row, on one page of
// their own, or in a chain of pages, each step checked before it is taken.
// A chain ends at the value's declared length and is cut at its first
// repeated link, so reading a value costs what the value holds, whatever
// the file's size. Jet gives each long-value row to one value only; a row
// reached a second time in the table is damage, so reading a table costs
// no more than its file holds.
class LongValues
{
public:
    LongValues(const JetFile &file, QString table);

    // The text of the value whose 12-byte header (or empty value) is given,
    // as it lies in the row. False when the value is too short to say where
    // its text is. Raises EDatabaseError on damage.
    bool text(const unsigned char *header, std::size_t size, std::string &out);

private:
    struct Row
    {
        const unsigned char *bytes = nullptr;
        std::size_t size = 0;
    };

    // A row of a long-value page, left in libmdb's second page buffer.
    // Jet keeps long values on data pages of their own, marked as such.
    Row row(quint32 pointer) const;
    // Claims the long-value row for the value being read.
    void take(quint32 pointer);
    [[noreturn]] void damaged(const QString &why) const;

    const JetFile &m_file;
    MdbHandle *m_mdb;
    QString m_table;
    std::vector<unsigned char> m_value;
    // Each long-value row read so far in the table, with the number of the
    // value that took it.
    std::unordered_map<quint32, std::size_t> m_owners;
    std::size_t m_valuesRead = 0;
};

} // namespace velistra::db::jetread
