/*
 * Decides whether a storage item or its backup is the newer, by comparing modification dates. For
 * a database, the dates of its companion files count too, and two folders are compared entry by
 * entry below the first.
 */
#include "shell/BRSBackupInfo.h"

#include <algorithm>
#include <optional>

#include "platform/core/FileManager.h"
#include "platform/core/SqliteCopy.h"

using platform::FileManager;

namespace {

// The item's modification date. A database in write-ahead-log mode changes in its log first: the
// log's date counts too.
std::optional<platform::FileTime> modificationDate(const std::string& path) {
    const auto attributes = FileManager::attributesOfItem(path);
    if (!attributes) return std::nullopt;
    auto date = attributes->modificationDate;
    // A companion that does not exist is skipped; the latest of all the dates wins.
    for (const char* suffix : platform::kSqliteCompanionSuffixes)
        if (const auto companion = FileManager::attributesOfItem(path + suffix))
            date = std::max(date, companion->modificationDate);
    return date;
}

}  // namespace

bool BRSBackupInfo::fileIsNewerThanFile(const std::string& a, const std::string& b) {
    const auto dateA = modificationDate(a);
    const auto dateB = modificationDate(b);
    if (!dateA) return false;
    // A present a beats a missing b, so shouldBackup is true for an original that has no backup
    // yet.
    if (!dateB) return true;
    return *dateA > *dateB;
}

bool BRSBackupInfo::itemIsNewerThanItem(const std::string& a, const std::string& b) {
    if (!FileManager::fileExists(a)) return false;
    // Only the entries below a are listed. An entry missing below b counts as older, so a new file
    // in a makes the folder newer; a file found only in b is never looked at.
    if (FileManager::isDirectory(a) && FileManager::isDirectory(b)) {
        const auto entries = FileManager::subpathsOfDirectory(a);
        if (!entries) return false;
        for (const auto& entry : *entries)
            if (fileIsNewerThanFile(a + "/" + entry, b + "/" + entry)) return true;
        return false;
    }
    return fileIsNewerThanFile(a, b);
}
