#pragma once

#include <string>

// Temporary folders of the tests: fresh folders under the system's temporary folder (TMPDIR), never
// the home folder.

// A new empty folder; throws when none can be made.
std::string makeTemporaryFolder();
// Removes the folder and everything in it; a missing folder is no error.
void removeFolder(const std::string& path);

// A fresh folder removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder() : path_(makeTemporaryFolder()) {}
    ~TempFolder() { removeFolder(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};
