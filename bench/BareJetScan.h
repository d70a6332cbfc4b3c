#pragma once

#include <string>

namespace bench {

// The least any reader of a Jet file has to do: open it read-only through
// libmdb, read the catalog and every row of the named tables into bound
// buffers, and drop the values. Returns the number of rows read; throws
// std::runtime_error when the file cannot be read.
long scanJetTables(const std::string &path, const char *const tables[], int tableCount);

} // namespace bench
