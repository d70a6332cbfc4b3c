#pragma once

#include <QByteArray>
#include <QString>

namespace velistra::db::jetread {

// The checks made on a file's first page before its pages are read: a Jet
// database, of version 4.0, not cut short, with no database password.
// Raises EDatabaseError naming the file.
void checkHeader(const QString &path, const QByteArray &header, qint64 size);

// The same checks on the file the path names, after making sure that it
// exists and is a readable regular file.
void checkFileAt(const QString &path);

} // namespace velistra::db::jetread
