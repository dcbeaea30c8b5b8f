/*
 * mkdtemp replaces the six X's of the pattern with a unique suffix and creates the folder with
 * owner-only access, and removal ignores every error.
 */
#include "tests/support/platform/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

std::string makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brisel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void removeFolder(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
