#include "shell/BRSBackupInfo.h"

#include "platform/core/FileManager.h"

using platform::FileManager;

bool BRSBackupInfo::fileIsNewerThanFile(const std::string& a, const std::string& b) {
    const auto dateA = FileManager::attributesOfItem(a);
    const auto dateB = FileManager::attributesOfItem(b);
    if (!dateA) return false;
    if (!dateB) return true;
    return dateA->modificationDate > dateB->modificationDate;
}

bool BRSBackupInfo::itemIsNewerThanItem(const std::string& a, const std::string& b) {
    if (!FileManager::fileExists(a)) return false;
    if (FileManager::isDirectory(a) && FileManager::isDirectory(b)) {
        const auto entries = FileManager::subpathsOfDirectory(a);
        if (!entries) return false;
        for (const auto& entry : *entries)
            if (fileIsNewerThanFile(a + "/" + entry, b + "/" + entry)) return true;
        return false;
    }
    return fileIsNewerThanFile(a, b);
}
