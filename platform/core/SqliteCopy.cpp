#include "platform/core/SqliteCopy.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/FileManager.h"

namespace platform {
namespace {

constexpr char kHeader[] = "SQLite format 3";  // with its NUL: the first 16 bytes of every database
constexpr int kBusyTimeoutMs = 2000;

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

Error sqliteError(const std::string& what, sqlite3* db, int code) {
    return Error{"SQLiteErrorDomain", code, what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code))};
}

void removeWithCompanions(const std::string& path) {
    FileManager::removeItem(path);
    for (const char* suffix : kSqliteCompanionSuffixes) FileManager::removeItem(path + suffix);
}

}  // namespace

bool isSqliteDatabase(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;  // never opens a pipe or a device
    std::ifstream in(path, std::ios::binary);
    char header[sizeof kHeader] = {};
    return in.read(header, sizeof header) && std::memcmp(header, kHeader, sizeof header) == 0;
}

std::optional<Error> copySqliteDatabase(const std::string& source, const std::string& destination) {
    std::optional<Error> error;
    {
        Connection from, to;
        int code = sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READONLY, nullptr);
        if (code != SQLITE_OK) return sqliteError("Could not open " + source, from.db, code);
        sqlite3_busy_timeout(from.db, kBusyTimeoutMs);
        code = sqlite3_open_v2(destination.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code != SQLITE_OK) {
            error = sqliteError("Could not create " + destination, to.db, code);
        } else if (sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main")) {
            // All pages in one step: a single read transaction on the source, one consistent state.
            code = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (code != SQLITE_DONE) error = sqliteError("Could not copy " + source, to.db, code);
        } else {
            error = sqliteError("Could not copy " + source, to.db, sqlite3_errcode(to.db));
        }
    }
    // The copy stands alone: no log of its own is kept with it.
    for (const char* suffix : kSqliteCompanionSuffixes) FileManager::removeItem(destination + suffix);
    if (error) removeWithCompanions(destination);
    return error;
}

}  // namespace platform
