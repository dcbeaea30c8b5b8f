#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

namespace platform {

// Whether the file at `path` is an SQLite database (by its header).
bool isSqliteDatabase(const std::string& path);

// Copies the SQLite database at `source`, with what its write-ahead log holds, into a new
// self-contained database file at `destination` (which must not exist): one consistent state of
// the database, also while another process writes it. Never a torn copy; on failure nothing is
// left at `destination`.
std::optional<Error> copySqliteDatabase(const std::string& source, const std::string& destination);

// The companion files SQLite keeps next to a database in write-ahead-log mode.
inline constexpr const char* kSqliteCompanionSuffixes[] = {"-wal", "-shm"};

}  // namespace platform
