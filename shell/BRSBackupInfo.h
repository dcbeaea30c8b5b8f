#pragma once

#include <string>

// One file or folder that the web view uses for its storage, paired with its backup copy.
class BRSBackupInfo {
public:
    BRSBackupInfo() = default;
    BRSBackupInfo(std::string original, std::string backup, std::string label)
        : original_(std::move(original)), backup_(std::move(backup)), label_(std::move(label)) {}

    const std::string& original() const { return original_; }
    void setOriginal(std::string path) { original_ = std::move(path); }
    const std::string& backup() const { return backup_; }
    void setBackup(std::string path) { backup_ = std::move(path); }
    const std::string& label() const { return label_; }  // the name used in messages
    void setLabel(std::string label) { label_ = std::move(label); }

    // Whether a's modification date is later than b's; a missing item has none, and an item with a
    // date is newer than one without.
    static bool fileIsNewerThanFile(const std::string& a, const std::string& b);
    // For two folders: whether any item below a is newer than its counterpart below b. Otherwise
    // the file test of the two items themselves; a missing a is never newer.
    static bool itemIsNewerThanItem(const std::string& a, const std::string& b);

    bool shouldBackup() const { return itemIsNewerThanItem(original_, backup_); }
    bool shouldRestore() const { return itemIsNewerThanItem(backup_, original_); }

private:
    std::string original_;
    std::string backup_;
    std::string label_;
};
