#include "shell/BRSLocalStorage.h"

void BRSLocalStorage::__fixupDatabaseLocationsWithBackupType(const std::string&) {}
