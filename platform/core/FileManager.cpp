/*
 * Implements file operations on POSIX descriptors and reports failures as Error values built from
 * errno. Copying, removing and walking work relative to open folder descriptors and do not follow
 * symbolic links below the starting item. copyRecursive and removeAt recurse over the sorted names
 * that listNames returns. Overloads taking an ItemAt act on a folder that is already open and a
 * name inside it; the path overloads open the parent now through itemNamedBy and delegate.
 * Whole-file writes go to a uniquely named temporary file in the same folder, which is synced and
 * then renamed over the target.
 */
#include "platform/core/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>

#include "platform/core/FileDescriptor.h"

namespace platform {
namespace {

constexpr const char* kExcludedFromBackupAttribute = "user.brisel.exclude-from-backup";

Error posixError(int code, const std::string& what) {
    // The description joins the context with the system text for the errno, such as "Could not
    // list '/x': No such file or directory".
    return Error{kFileManagerErrorDomain, code, what + ": " + std::error_code(code, std::generic_category()).message()};
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

FileTime toFileTime(const struct statx_timestamp& t) {
    // Seconds and nanoseconds are summed before the conversion, so the fraction is not lost.
    return FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(t.tv_sec) +
                                                                   std::chrono::nanoseconds(t.tv_nsec)));
}

// Names in an open folder (the descriptor stays open), without "." and "..", sorted.
bool listNames(int dirFd, std::vector<std::string>& names) {
    // fdopendir takes over the descriptor it gets and closedir closes it; a duplicate leaves the
    // caller's descriptor open.
    int dupFd = ::dup(dirFd);
    if (dupFd < 0) return false;
    // The duplicate shares its offset with dirFd, hence the rewind before reading: a folder
    // already read through either descriptor would otherwise list nothing.
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return false;
    }
    ::rewinddir(dir);
    // readdir returns null both at the end and on failure; errno, cleared first, tells the two
    // apart.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    int err = errno;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    // Restored after closedir, so callers that return errno report the read failure.
    errno = err;
    return err == 0;
}

constexpr std::size_t kCopyBufferSize = 1 << 16;

// The two ends of a copy: an item named in an open folder, with the length of its whole path (a
// copy goes no deeper than the system lets a path name).
struct CopyEnd {
    int folder;
    const char* name;
    std::size_t pathLength;
    // The child's path length grows by one slash plus the child's name, tracking the length of the
    // full path.
    CopyEnd inside(int opened, const std::string& child) const { return {opened, child.c_str(), pathLength + 1 + child.size()}; }
};

// Copies the item at `source` (described by `st`, from fstatat without following it) to the new
// item `destination`, by descriptors all the way down. Returns 0 or the errno of the first failure.
int copyRecursive(const CopyEnd& source, const CopyEnd& destination, const struct stat& st) {
    // A deep or long tree stops with ENAMETOOLONG instead of recursing further.
    if (source.pathLength >= PATH_MAX || destination.pathLength >= PATH_MAX) return ENAMETOOLONG;
    // The source's access and modification times, applied to each copied item last.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISLNK(st.st_mode)) {
        // A link's st_size is its target length; 0 falls back to 4096. The one extra byte tells a
        // complete read from a cut-off one.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlinkat(source.folder, source.name, target.data(), target.size());
        if (n < 0) return errno;
        // A read that fills the whole buffer means the target may be longer than st_size said.
        if (static_cast<std::size_t>(n) >= target.size()) return ENAMETOOLONG;
        target.resize(static_cast<std::size_t>(n));
        if (::symlinkat(target.c_str(), destination.folder, destination.name) != 0) return errno;
        ::utimensat(destination.folder, destination.name, times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (S_ISREG(st.st_mode)) {
        // O_NOFOLLOW refuses a link put in place since the stat, and O_NONBLOCK keeps open from
        // waiting on a FIFO put there.
        Fd in(::openat(source.folder, source.name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (in.get() < 0) return errno;
        struct stat opened {};
        if (::fstat(in.get(), &opened) != 0) return errno;
        if (!S_ISREG(opened.st_mode)) return ENOTSUP;  // replaced by something else meanwhile
        // O_EXCL never overwrites, and 0600 keeps the copy private until the source's mode is
        // applied below.
        Fd out(::openat(destination.folder, destination.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.get() < 0) return errno;
        // On the heap: this runs once per level of a deep folder.
        const auto buffer = std::make_unique<char[]>(kCopyBufferSize);
        for (;;) {
            ssize_t n = ::read(in.get(), buffer.get(), kCopyBufferSize);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            if (!writeAll(out.get(), std::as_bytes(std::span(buffer.get(), static_cast<std::size_t>(n))))) return errno;
        }
        // 07777 keeps the permission, setuid, setgid and sticky bits without the file-type bits.
        if (::fchmod(out.get(), st.st_mode & 07777) != 0) return errno;
        if (::futimens(out.get(), times) != 0) return errno;
        // release() hands the descriptor to this close so that its error is seen, and Fd does not
        // close it again.
        if (::close(out.release()) != 0) return errno;
        return 0;
    }
    if (S_ISDIR(st.st_mode)) {
        // Made 0700 so that the copy can be filled; the source's mode is applied after the
        // entries.
        if (::mkdirat(destination.folder, destination.name, 0700) != 0) return errno;
        Fd from(::openat(source.folder, source.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (from.get() < 0) return errno;
        Fd to(::openat(destination.folder, destination.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (to.get() < 0) return errno;
        std::vector<std::string> names;
        // Names come sorted, so the entries are copied in a fixed order, and the first failure
        // stops the copy.
        if (!listNames(from.get(), names)) return errno;
        for (const auto& name : names) {
            struct stat child {};
            if (::fstatat(from.get(), name.c_str(), &child, AT_SYMLINK_NOFOLLOW) != 0) return errno;
            if (int err = copyRecursive(source.inside(from.get(), name), destination.inside(to.get(), name), child))
                return err;
        }
        // Last, so that adding the entries does not change the copied times.
        if (::fchmod(to.get(), st.st_mode & 07777) != 0) return errno;
        if (::futimens(to.get(), times) != 0) return errno;
        return 0;
    }
    return ENOTSUP;  // devices, pipes and sockets are not copied
}

// Removes `name` in the folder `dirFd` without following symbolic links. Returns 0 or an errno.
int removeAt(int dirFd, const std::string& name) {
    // The item is tried as a non-folder first.
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) return 0;
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX; only those errors lead on to
    // removing it as a folder.
    if (errno != EISDIR && errno != EPERM) return errno;
    int unlinkErr = errno;
    Fd child(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // ENOTDIR means it was not a folder after all, so the original unlink error is returned.
    if (child.get() < 0) return errno == ENOTDIR ? unlinkErr : errno;
    std::vector<std::string> names;
    if (!listNames(child.get(), names)) return errno;
    for (const auto& entry : names) {
        // Depth first, because AT_REMOVEDIR needs an empty folder; the first failure stops the
        // walk and leaves the remaining entries.
        if (int err = removeAt(child.get(), entry)) return err;
    }
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) return errno;
    return 0;
}

std::pair<std::string, std::string> splitParent(const std::string& path) {
    auto slash = path.find_last_of('/');
    // A bare name lives in the current folder: "/etc" gives "/" and "etc", "a/b/c" gives "a/b" and
    // "c".
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The attributes of the item `name` in the folder `folder` (a path from AT_FDCWD), not following
// a link; `path` names it in the error.
std::optional<FileAttributes> attributesAt(int folder, const char* name, const std::string& path, Error* error) {
    struct statx sx {};
    // STATX_BTIME asks for the birth time; file systems that do not keep it leave that bit clear
    // in stx_mask.
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        if (error) *error = posixError(errno, "Could not read the attributes of " + quoted(path));
        return std::nullopt;
    }
    FileAttributes attributes;
    // Devices, pipes and sockets keep the type FileAttributes starts with.
    if (S_ISREG(sx.stx_mode)) attributes.type = FileAttributes::Type::File;
    else if (S_ISDIR(sx.stx_mode)) attributes.type = FileAttributes::Type::Directory;
    else if (S_ISLNK(sx.stx_mode)) attributes.type = FileAttributes::Type::SymbolicLink;
    attributes.size = sx.stx_size;
    attributes.modificationDate = toFileTime(sx.stx_mtime);
    // Without a birth time, the status change time stands in.
    attributes.creationDate = toFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    return attributes;
}

// The item a path names, in its folder opened now by that folder's path.
ItemAt itemNamedBy(const std::string& path) {
    auto [parent, name] = splitParent(path);
    // O_PATH opens the parent only as an anchor for the *at calls, without reading it.
    const int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return ItemAt(errno, path);
    return ItemAt(std::make_shared<const Fd>(folder), std::move(name), path);
}

void collectSubpaths(int dirFd, const std::string& prefix, std::vector<std::string>& out, int& err) {
    std::vector<std::string> names;
    if (!listNames(dirFd, names)) {
        err = errno;
        return;
    }
    for (const auto& name : names) {
        std::string relative = prefix.empty() ? name : prefix + "/" + name;
        // Every entry is listed, files and links included, before the code decides whether to
        // descend; paths are relative, such as "a" and then "a/b".
        out.push_back(relative);
        Fd child(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.get() < 0) continue;  // a file, or a link: not entered
        collectSubpaths(child.get(), relative, out, err);
        // The first listing failure, stored in err, ends the whole walk.
        if (err) return;
    }
}

}  // namespace

bool FileManager::fileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a dangling link gives false.
    return ::stat(path.c_str(), &st) == 0;
}

bool FileManager::isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileAttributes> FileManager::attributesOfItem(const std::string& path, Error* error) {
    return attributesAt(AT_FDCWD, path.c_str(), path, error);
}

std::optional<FileAttributes> FileManager::attributesOfItem(const ItemAt& item, Error* error) {
    const int folder = item.folder();
    if (folder < 0) {
        if (error) *error = posixError(errno, "Could not read the attributes of " + quoted(item.path()));
        return std::nullopt;
    }
    return attributesAt(folder, item.name().c_str(), item.path(), error);
}

std::optional<Error> FileManager::setModificationDate(const std::string& path, FileTime date) {
    auto since = date.time_since_epoch();
    // floor rather than truncation keeps the nanosecond part non-negative before 1970: -1.5 s
    // gives -2 s and 500000000 ns.
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds.count());
    times[1].tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    // Flag 0 follows a link and sets its target's date.
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        return posixError(errno, "Could not set the modification date of " + quoted(path));
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path, Error* error) {
    // A link to a folder is followed here, unlike the entries inside it in collectSubpaths.
    Fd dirFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (dirFd.get() < 0 || !listNames(dirFd.get(), names)) {
        if (error) *error = posixError(errno, "Could not list " + quoted(path));
        return std::nullopt;
    }
    return names;
}

std::optional<std::vector<std::string>> FileManager::subpathsOfDirectory(const std::string& path, Error* error) {
    Fd dirFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // err carries the open failure or, later, the first listing failure.
    int err = dirFd.get() < 0 ? errno : 0;
    std::vector<std::string> out;
    if (!err) collectSubpaths(dirFd.get(), "", out, err);
    if (err) {
        if (error) *error = posixError(err, "Could not list " + quoted(path));
        return std::nullopt;
    }
    return out;
}

std::optional<Error> FileManager::createDirectory(const std::string& path, bool withIntermediates) {
    auto fail = [&](int err) { return posixError(err, "Could not create the folder " + quoted(path)); };
    if (!withIntermediates) {
        // 0777 is narrowed by the process umask.
        if (::mkdir(path.c_str(), 0777) != 0) return fail(errno);
        return std::nullopt;
    }
    // An empty path names nothing: ENOENT, as mkdir itself would give.
    if (path.empty()) return fail(ENOENT);
    // Each prefix that ends before a slash, then the whole path.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // The search starts at index 1 so that a leading slash gives no empty prefix: "/a/b" tries
        // "/a", then "/a/b", and "a/b" tries "a", then "a/b".
        std::string prefix = path.substr(0, end);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0) {
            int err = errno;
            // An existing folder is fine; an existing non-folder at any prefix is reported as
            // ENOTDIR.
            if (err != EEXIST || !isDirectory(prefix)) return fail(err == EEXIST ? ENOTDIR : err);
        }
        if (end == std::string::npos) break;
    }
    return std::nullopt;
}

std::optional<Error> FileManager::copyItem(const std::string& source, const std::string& destination) {
    return copyItem(itemNamedBy(source), itemNamedBy(destination));
}

std::optional<Error> FileManager::copyItem(const ItemAt& source, const ItemAt& destination) {
    auto fail = [&](int err) {
        return posixError(err, "Could not copy " + quoted(source.path()) + " to " + quoted(destination.path()));
    };
    const auto st = source.status();
    // A missing source fails with its errno, and an existing destination of any kind fails with
    // EEXIST, because a copy never replaces.
    if (!st) return fail(errno);
    if (destination.status()) return fail(EEXIST);
    const int to = destination.folder();
    if (to < 0) return fail(errno);
    // The lengths start at the full path lengths, so the PATH_MAX check covers whole paths.
    const CopyEnd from{source.folder(), source.name().c_str(), source.path().size()};
    if (int err = copyRecursive(from, {to, destination.name().c_str(), destination.path().size()}, *st)) {
        // Leave nothing half-copied behind: the destination did not exist before.
        removeAt(to, destination.name());
        return fail(err);
    }
    return std::nullopt;
}

std::optional<Error> FileManager::moveItem(const std::string& source, const std::string& destination) {
    auto fail = [&](int err) { return posixError(err, "Could not move " + quoted(source) + " to " + quoted(destination)); };
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return fail(errno);
    // Any item at the destination, even a dangling link, blocks the move, although rename alone
    // would replace it.
    if (::lstat(destination.c_str(), &st) == 0) return fail(EEXIST);
    if (::rename(source.c_str(), destination.c_str()) == 0) return std::nullopt;
    // EXDEV means different file systems, so the item is copied and the source then removed.
    if (errno != EXDEV) return fail(errno);
    if (auto error = copyItem(source, destination)) return error;
    // If the removal fails, both items remain and the removal error is returned.
    return removeItem(source);
}

std::optional<Error> FileManager::removeItem(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // With trailing slashes trimmed, "/a/b/" removes b instead of failing on an empty name.
    return removeItem(itemNamedBy(trimmed));
}

std::optional<Error> FileManager::removeItem(const ItemAt& item) {
    const std::string& name = item.name();
    int err = 0;
    // These names would reach the containing folder or its parent; removeItem("/") also ends here
    // with an empty name.
    if (name.empty() || name == "." || name == "..") {
        err = EINVAL;
    } else {
        const int folder = item.folder();
        err = folder < 0 ? errno : removeAt(folder, name);
    }
    if (err) return posixError(err, "Could not remove " + quoted(item.path()));
    return std::nullopt;
}

std::optional<std::string> FileManager::contentsOfFile(const std::string& path, std::uint64_t sizeLimit,
                                                      Error* error) {
    auto fail = [&](int err, const std::string& reason) -> std::optional<std::string> {
        if (error) *error = Error{kFileManagerErrorDomain, err, "Could not read " + quoted(path) + ": " + reason};
        return std::nullopt;
    };
    auto failErrno = [&](int err) { return fail(err, std::error_code(err, std::generic_category()).message()); };
    auto refuseKind = [&](mode_t mode) {
        return S_ISDIR(mode) ? failErrno(EISDIR) : fail(EINVAL, "not a regular file");
    };
    auto tooLarge = [&] { return fail(EFBIG, "larger than " + std::to_string(sizeLimit) + " bytes"); };

    // Looked at first so that a device is not even opened; checked again on the descriptor, which
    // is what is read, in case the item was replaced in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failErrno(errno);
    // A folder gets EISDIR; any other non-regular item gets EINVAL.
    if (!S_ISREG(st.st_mode)) return refuseKind(st.st_mode);
    // O_NONBLOCK keeps a FIFO put in place from blocking the open, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return failErrno(errno);
    if (!S_ISREG(st.st_mode)) return refuseKind(st.st_mode);
    // Checked before reading, so an oversized file fails without being read.
    if (static_cast<std::uint64_t>(st.st_size) > sizeLimit) return tooLarge();

    std::string data;
    // The loop still reads to end of file, because the size can change after fstat.
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failErrno(errno);
        }
        if (n == 0) break;
        // A file that grows past the limit while it is read fails as well.
        if (data.size() + static_cast<std::size_t>(n) > sizeLimit) return tooLarge();
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

std::optional<Error> FileManager::writeFileAtomically(const std::string& path, std::string_view data) {
    return writeFileAtomically(itemNamedBy(path), data);
}

std::optional<Error> FileManager::writeFileAtomically(const ItemAt& item, std::string_view data) {
    auto fail = [&](int err) { return posixError(err, "Could not write " + quoted(item.path())); };
    const std::string& name = item.name();
    // An empty name comes from a path ending in a slash.
    if (name.empty()) return fail(EISDIR);
    const int folder = item.folder();
    if (folder < 0) return fail(errno);
    // A name of our own in the same folder, so that the rename stays on one file system.
    const std::string temporary = "." + name + "." + uuidString() + ".tmp";
    // O_EXCL never reuses an existing file; 0666 is narrowed by the umask.
    Fd fd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail(errno);
    struct stat existing {};
    // The order matters: write the data, copy the mode of any existing target (following links),
    // flush to disk, close, then rename over the target. Readers then see either the old file or
    // the whole new one; a missing target leaves the temporary's own mode.
    bool ok = writeAll(fd.get(), std::as_bytes(std::span(data.data(), data.size()))) &&
              (::fstatat(folder, name.c_str(), &existing, 0) != 0 || ::fchmod(fd.get(), existing.st_mode & 07777) == 0) &&
              ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0 &&
              ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
    if (!ok) {
        // Saved before unlinkat can change errno, so the error of the failing step is reported.
        int err = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        return fail(err);
    }
    // Make the rename itself durable.
    Fd dirFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure to sync the folder is not reported, because the rename has already happened.
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return std::nullopt;
}

std::optional<Error> FileManager::setExcludedFromBackup(const std::string& path, bool excluded) {
    // Only a missing item is reported; the results of setxattr and removexattr are ignored.
    if (!fileExists(path)) return posixError(ENOENT, "Could not set the backup flag of " + quoted(path));
    // Where the file system keeps no extended attributes the flag is simply not stored.
    if (excluded) {
        ::setxattr(path.c_str(), kExcludedFromBackupAttribute, "1", 1, 0);
    } else {
        ::removexattr(path.c_str(), kExcludedFromBackupAttribute);
    }
    return std::nullopt;
}

std::optional<Error> FileManager::setExcludedFromBackup(const ItemAt& item, bool excluded) {
    auto fail = [&](int err) { return posixError(err, "Could not set the backup flag of " + quoted(item.path())); };
    // Set through a descriptor of the item itself, by the name the system gives that descriptor.
    Fd fd(item.open(O_PATH));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return fail(errno);
    if (S_ISLNK(info.st_mode)) return fail(ENOENT);  // a link put in its place: the item is gone
    // The path under /proc/self/fd lets the path-based attribute calls reach the item opened with
    // O_PATH, because such a descriptor cannot be passed to fsetxattr.
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd.get());
    if (excluded) {
        ::setxattr(byDescriptor.c_str(), kExcludedFromBackupAttribute, "1", 1, 0);
    } else {
        ::removexattr(byDescriptor.c_str(), kExcludedFromBackupAttribute);
    }
    return std::nullopt;
}

bool FileManager::isExcludedFromBackup(const std::string& path) {
    char value = 0;
    // Only the exact one-byte value '1' counts; a missing attribute or any failure gives false.
    return ::getxattr(path.c_str(), kExcludedFromBackupAttribute, &value, 1) == 1 && value == '1';
}

std::optional<std::uint64_t> FileManager::freeSpaceOfVolume(const std::string& path) {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return std::nullopt;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return static_cast<std::uint64_t>(volume.f_bavail) * static_cast<std::uint64_t>(volume.f_frsize);
}

std::string uuidString() {
    unsigned char bytes[16];
    // A failed or short getrandom falls back to std::random_device for all 16 bytes.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    // Upper-case hex with dashes before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 layout of 36
    // characters.
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace platform
