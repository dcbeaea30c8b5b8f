/*
 * Puts a replacement item in the place of a destination path, by an atomic exchange of the two
 * names where the kernel offers one and by plain renames where it does not. A folder replacing a
 * folder without exchange goes through a sibling named after the replacement with ".old" added.
 * Failures come back as file manager errors carrying the errno value and both paths.
 */
#include "platform/core/FileManagerExtras.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/core/FileManager.h"

namespace platform {

namespace {

Error renameError(int err, const std::string& from, const std::string& to) {
    return Error{kFileManagerErrorDomain, err,
                 "Could not move '" + from + "' to '" + to + "': " + std::string(std::strerror(err))};
}

}  // namespace

std::optional<Error> replaceItemAtomically(const std::string& destination, const std::string& replacement,
                                           bool* oldContentLeft) {
    // Cleared first, so every return leaves it false unless old content really sits at the
    // replacement path.
    if (oldContentLeft) *oldContentLeft = false;
    struct stat st {};
    // lstat looks at a link at the destination itself, not at what it points to.
    if (::lstat(destination.c_str(), &st) != 0) {
        if (errno != ENOENT) return renameError(errno, replacement, destination);
        // Nothing at the destination: one rename, and the replacement name is gone.
        if (::rename(replacement.c_str(), destination.c_str()) != 0)
            return renameError(errno, replacement, destination);
        return std::nullopt;
    }
    // The exchange swaps both names at once, so the old content is now at the replacement path.
    if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0) {
        if (oldContentLeft) *oldContentLeft = true;
        return std::nullopt;
    }
    // Only EINVAL and ENOSYS fall back to renames; any other failure is returned as it is.
    if (errno != EINVAL && errno != ENOSYS) return renameError(errno, replacement, destination);

    // No exchange here. A file (or a replacement that is no folder) still goes in with one rename;
    // a folder over a folder takes two, with the old one moved aside first and put back on failure.
    const bool bothFolders = S_ISDIR(st.st_mode) && FileManager::isDirectory(replacement);
    if (!bothFolders) {
        // A non-folder over a folder is refused with EISDIR without trying a rename.
        if (S_ISDIR(st.st_mode)) return renameError(EISDIR, replacement, destination);
        if (::rename(replacement.c_str(), destination.c_str()) != 0)
            return renameError(errno, replacement, destination);
        return std::nullopt;
    }
    // For example "/d/x.tmp" gives "/d/x.tmp.old".
    const std::string aside = replacement + ".old";
    if (::rename(destination.c_str(), aside.c_str()) != 0) return renameError(errno, destination, aside);
    if (::rename(replacement.c_str(), destination.c_str()) != 0) {
        const int err = errno;
        ::rename(aside.c_str(), destination.c_str());
        return renameError(err, replacement, destination);
    }
    // Moving the old folder to the replacement path gives the caller what an exchange gives; if
    // that fails, the aside copy is removed and the flag stays false.
    if (::rename(aside.c_str(), replacement.c_str()) == 0) {
        if (oldContentLeft) *oldContentLeft = true;
    } else {
        FileManager::removeItem(aside);
    }
    return std::nullopt;
}

}  // namespace platform
