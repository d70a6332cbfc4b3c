#pragma once

#include <QString>

namespace robustness {

// Opens the terminology store the way the program does, in a folder that
// holds ADR.mdb, and prints every failure the store reports to standard
// output, one line each ("error: <message>"). With search set it then
// searches both searchable queries and moves through the rows found, as the
// main window would, printing "rows <query> <count>" after each search and
// a line of its own, searchedMark, once all of them have run.
// Returns 0, or 3 when the store could not be made at all.
int openStoreAndSearch(const QString &folder, bool search);

extern const char searchedMark[];

} // namespace robustness
