#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/RootFolder.h"

namespace platform {

// Errors of the file manager: this domain, the errno value as code, and a description naming the
// operation, the path(s) and the system's reason.
inline constexpr const char* kFileManagerErrorDomain = "FileManagerErrorDomain";

using FileTime = std::chrono::system_clock::time_point;

// The name under which a page asks, in an item's metadata, that the item be left out of the
// device's backups (the flag of FileManager::setExcludedFromBackup).
inline constexpr const char* kBackupExclusionMetadataKey = "org.brisel.mobile-backup";

struct FileAttributes {
    enum class Type { File, Directory, SymbolicLink, Other };
    Type type = Type::Other;
    std::uint64_t size = 0;
    FileTime modificationDate;
    FileTime creationDate;  // the status-change time where the file system keeps no birth time
};

// File operations with errors as values; nothing here throws. Paths are plain file system paths;
// the operations on an ItemAt act in the folder it holds open, by the item's name, and never
// follow a link in the last place.
class FileManager {
public:
    // Whether an item exists at the path (symbolic links followed: a dangling link does not exist).
    static bool fileExists(const std::string& path);
    static bool isDirectory(const std::string& path);  // symbolic links followed

    // The item itself (a symbolic link is described, not followed).
    [[nodiscard]] static std::optional<FileAttributes> attributesOfItem(const std::string& path,
                                                                      Error* error = nullptr);
    [[nodiscard]] static std::optional<FileAttributes> attributesOfItem(const ItemAt& item, Error* error = nullptr);
    static std::optional<Error> setModificationDate(const std::string& path, FileTime date);

    // Names in the folder, sorted.
    [[nodiscard]] static std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path,
                                                                                     Error* error = nullptr);
    // Every item below the folder as a path relative to it ("a", "a/b.txt"): each folder's names
    // sorted, a folder right before its contents. Symbolic links are listed but not entered.
    [[nodiscard]] static std::optional<std::vector<std::string>> subpathsOfDirectory(const std::string& path,
                                                                       Error* error = nullptr);

    // Creates the folder; with intermediates, also its missing parents, and an existing folder is
    // no error.
    static std::optional<Error> createDirectory(const std::string& path, bool withIntermediates = true);

    // Copies a file, link or whole folder to a destination that must not exist yet. Modification
    // times of files and folders and permission bits are kept. A symbolic link is copied as a link.
    static std::optional<Error> copyItem(const std::string& source, const std::string& destination);
    // The same, by descriptors all the way down: nothing a link put in place of a folder meanwhile
    // leads to is read or written.
    static std::optional<Error> copyItem(const ItemAt& source, const ItemAt& destination);
    // Moves to a destination that must not exist yet (a copy and remove across file systems).
    static std::optional<Error> moveItem(const std::string& source, const std::string& destination);
    // Removes the item, a folder with everything in it. A symbolic link is removed, never followed.
    static std::optional<Error> removeItem(const std::string& path);
    static std::optional<Error> removeItem(const ItemAt& item);

    // The whole contents of the regular file at the path: the one reader of files the app does not
    // control. Anything else (a folder, a FIFO, a device, a socket) is refused without waiting on it:
    // the kind is checked on the descriptor, which is opened without blocking. A file larger than
    // `sizeLimit` bytes is refused too (EFBIG), also when it grows while being read. The error's
    // code is the errno value (ENOENT: nothing there) and its description names the path and why.
    [[nodiscard]] static std::optional<std::string> contentsOfFile(const std::string& path, std::uint64_t sizeLimit,
                                                                   Error* error = nullptr);
    // Temporary file in the same folder, fsync, rename over the destination.
    static std::optional<Error> writeFileAtomically(const std::string& path, std::string_view data);
    static std::optional<Error> writeFileAtomically(const ItemAt& item, std::string_view data);

    // The excluded-from-backup flag, kept in an extended attribute where the file system allows
    // it. Setting succeeds exactly when the item exists.
    static std::optional<Error> setExcludedFromBackup(const std::string& path, bool excluded);
    // The same on the item itself: a link there counts as no item.
    static std::optional<Error> setExcludedFromBackup(const ItemAt& item, bool excluded);
    static bool isExcludedFromBackup(const std::string& path);

    // Bytes free for the user on the volume that holds the path; nullopt when it cannot be asked.
    static std::optional<std::uint64_t> freeSpaceOfVolume(const std::string& path);
};

// A new random (version 4) UUID as upper-case text: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string uuidString();

}  // namespace platform
