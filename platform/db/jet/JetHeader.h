#pragma once

#include <QByteArray>

namespace velistra::db {

// The settings that a Jet 4.0 file keeps in its first page, behind the mask
// that Jet lays over them: the header area from offset 0x18 is RC4-masked
// with a key that every Jet 4.0 engine shares, and the database password
// inside it is further XOR-masked with the file's creation date.
class JetHeader
{
public:
    // page0 is the file's first page (at least the header area of it).
    explicit JetHeader(const QByteArray &page0);

    // True when the file holds a database password, which the engine asks
    // for before it opens the file. The password itself is not kept.
    bool hasDatabasePassword() const { return m_hasPassword; }
    // The key with which the file's other pages are masked; 0 for none.
    quint32 databaseKey() const { return m_databaseKey; }

private:
    bool m_hasPassword = false;
    quint32 m_databaseKey = 0;
};

} // namespace velistra::db
