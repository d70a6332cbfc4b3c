#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace robustness {

// A terminology file that spans several data pages of each kind: 400
// reactions, 40 classes. Written with our writer; returns its bytes.
QByteArray writeSweepFixture(const QString &path);

// One thing found under the name ADR.mdb: the bytes of a damaged copy, or
// something that is not a database file at all.
struct DamagedCopy
{
    enum class Kind {
        File,       // bytes
        Directory,  // a folder named ADR.mdb
        Unreadable, // bytes, mode 000
        Missing,    // no ADR.mdb at all
        Fifo,       // a named pipe
        Link,       // a symbolic link to linkTarget
    };
    QString name;
    Kind kind = Kind::File;
    QByteArray bytes;
    QString linkTarget;
    qint64 sparseSize = 0; // when set, the file is extended to this size with a hole
    // Whole pages of the terminology's structures or rows are gone: the
    // store must say so rather than open with rows missing.
    bool mustBeReported = false;
};

// The damaged copies of a good file, the same on every run: bit flips in
// each kind of page, byte runs, truncations, zeroed and overwritten pages,
// and the foreign things a user might leave under that name.
QList<DamagedCopy> damagedCopies(const QByteArray &good);

// Makes folder/ADR.mdb as the copy says; returns false with a reason on failure.
bool materialize(const DamagedCopy &copy, const QString &folder, QString *why);

} // namespace robustness
