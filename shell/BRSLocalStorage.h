#pragma once

#include <string>

// Backup and restore of the web view's legacy storage.
class BRSLocalStorage {
public:
    // Moves the web view's storage locations to match the backup type; runs on every start.
    static void __fixupDatabaseLocationsWithBackupType(const std::string& backupType);
};
