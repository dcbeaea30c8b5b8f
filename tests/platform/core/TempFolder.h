#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/core/FileManager.h"

// A fresh folder under the test's working directory (the build tree), removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char cwd[4096];
        std::string pattern = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/tmp-files-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        if (!path_.empty()) platform::FileManager::removeItem(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};
