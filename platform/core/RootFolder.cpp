/*
 * Joins, splits and compares path text, and resolves symbolic links by walking one component at a
 * time through folders held open with O_PATH descriptors. RootFolder resolves its own path once in
 * at. resolveBelow resolves a relative path from there and accepts only results that are below it
 * as text. itemBelow then walks the accepted path again from the root, opening each folder with
 * O_NOFOLLOW, and wraps the last folder's descriptor in an ItemAt. ItemAt's calls all act relative
 * to that shared descriptor, and child and sibling derive new items from it.
 */
#include "platform/core/RootFolder.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <iterator>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The non-empty components of a path, as they stand.
std::vector<std::string> pathParts(std::string_view path) {
    // Empty components from repeated, leading or trailing slashes are skipped: "/a//b/" gives
    // {"a", "b"}. The loop runs until begin passes the end so that a last component without a
    // trailing slash is kept. An empty path gives no parts.
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const auto slash = std::min(path.find('/', begin), path.size());
        if (slash > begin) parts.emplace_back(path.substr(begin, slash - begin));
        begin = slash + 1;
    }
    return parts;
}

// A folder held open by its descriptor (O_PATH), replaced as a walk goes down.
struct OpenFolder {
    // -1 stands for no open folder; a failed open or openat is stored as is and checked by the
    // callers.
    int fd;
    explicit OpenFolder(int descriptor) : fd(descriptor) {}
    ~OpenFolder() {
        if (fd >= 0) ::close(fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    // Closes the descriptor held so far before taking the new one, so each step down leaves only
    // one folder open.
    void reset(int descriptor) {
        if (fd >= 0) ::close(fd);
        fd = descriptor;
    }
};

// The most links one resolution follows, as the system allows.
constexpr int kMaxLinks = 40;

}  // namespace

// "/" with "x" gives "/x", and "/a" with "x" gives "/a/x"; the name is appended as given, without
// any check.
std::string pathInFolder(std::string_view folder, std::string_view name) {
    std::string path(folder == "/" ? std::string_view() : folder);
    path += '/';
    path += name;
    return path;
}

// "/a/b" gives "/a", while "/a" and "a" both give "/"; "/a/" gives "/a", because only the last "/"
// counts.
std::string parentFolderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// The check for "/" after the prefix keeps "/ab" from counting as below "/a". Components such as
// ".." are compared as text, not resolved.
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    return folder == "/" || path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

std::optional<std::string> resolveLinks(std::string start, std::string_view relative, bool followLast) {
    // Rejects inputs whose combined length could not form a path under twice PATH_MAX, before any
    // work is done.
    if (start.size() + relative.size() >= 2 * PATH_MAX) return std::nullopt;
    // Each ".." is taken where it stands, after the links before it are resolved.
    auto relativeParts = pathParts(relative);
    // A deque, so that a link's target components can be pushed in front of the components still
    // waiting.
    std::deque<std::string> pending(std::make_move_iterator(relativeParts.begin()),
                                    std::make_move_iterator(relativeParts.end()));
    std::string current = std::move(start);
    // Each component is looked up in the folder reached so far, held open, so that the walk costs
    // one step per component however deep it goes.
    OpenFolder folder(::open(current.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    int links = 0;
    while (!pending.empty()) {
        std::string component = std::move(pending.front());
        pending.pop_front();
        if (component == ".") continue;
        // current has its links resolved already, so dropping its last component as text and
        // opening ".." through the descriptor keep the path and the folder in step.
        if (component == "..") {
            current = parentFolderOf(current);
            folder.reset(::openat(folder.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            continue;
        }
        std::string next = pathInFolder(current, component);
        if (next.size() >= PATH_MAX) return std::nullopt;
        // An unfollowed last component is returned without a lookup, so a name that does not exist
        // is still given back.
        if (pending.empty() && !followLast) return next;
        struct stat info {};
        const int failure = folder.fd < 0 ? ENOENT
                            : ::fstatat(folder.fd, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                                     : errno;
        const bool found = failure == 0;
        // Only these two errors abort the resolution. Any other failure, such as ENOENT, ENOTDIR
        // or EACCES, counts as not found and ends in the text tail below.
        if (failure == ELOOP || failure == ENAMETOOLONG) return std::nullopt;
        if (found && S_ISLNK(info.st_mode)) {
            // The count covers every link in the whole resolution, not only those of one
            // component, so the 41st link fails.
            if (++links > kMaxLinks) return std::nullopt;
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(folder.fd, component.c_str(), target.data(), target.size());
            // A length that fills the buffer may be truncated, so it is refused together with an
            // empty or failed read.
            if (length <= 0 || length >= PATH_MAX) return std::nullopt;
            target.resize(static_cast<std::size_t>(length));
            // An absolute target restarts from "/". A relative one is taken from current, which
            // still names the link's own folder because current was not advanced to next. For
            // example, a link "l" in "/a" pointing to "../b" queues "..", "b" and leads to "/b".
            if (target.front() == '/') {
                current.assign(1, '/');  // not = "/": GCC 12 warns wrongly on it (bug 105651)
                folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
            auto parts = pathParts(target);
            pending.insert(pending.begin(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
            continue;
        }
        current = std::move(next);
        // Only folders with more components after them are opened; O_NOFOLLOW makes the open fail
        // if a link has replaced the folder since fstatat. The -1 then turns later lookups into
        // ENOENT.
        if (found && S_ISDIR(info.st_mode) && !pending.empty())
            folder.reset(::openat(folder.fd, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Example: at "/a" with "x/./y" still pending and "x" missing, the result is "/a/x/y"; any
        // ".." in the tail stays as text.
        if (!found || (!S_ISDIR(info.st_mode) && !pending.empty())) {
            // Nothing below exists: the rest is added as it stands.
            for (const auto& rest : pending)
                if (rest != ".") current = pathInFolder(current, rest);
            return current.size() < PATH_MAX ? std::optional(current) : std::nullopt;
        }
    }
    return current;
}

// Trailing slashes are trimmed, but "/" itself is kept. The root's own last link is followed, and
// when resolution fails resolved falls back to the trimmed path.
RootFolder RootFolder::at(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto resolved = resolveLinks("/", path, true);
    return {path, resolved ? std::move(*resolved) : path};
}

std::optional<std::string_view> RootFolder::partBelow(std::string_view native) const {
    // With path "/r", native "/r/x" gives "/x" and native "/r" gives "". When a name is "/",
    // nothing is cut, so the whole native path is returned.
    for (const std::string* name : {&path, &resolved})
        if (isAtOrBelow(native, *name)) return native.substr(*name == "/" ? 0 : name->size());
    return std::nullopt;
}

std::optional<std::string> RootFolder::resolveBelow(std::string_view relative, bool followLast) const {
    auto item = resolveLinks(resolved, relative, followLast);
    // Containment is judged on the resolved text against resolved, so a link leading out of the
    // folder gives nullopt.
    if (!item || !isAtOrBelow(*item, resolved)) return std::nullopt;
    return item;
}

ItemAt::ItemAt(std::shared_ptr<const Fd> folder, std::string name, std::string path)
    : folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)) {}

ItemAt::ItemAt(int error, std::string path) : error_(error), name_("."), path_(std::move(path)) {}

int ItemAt::folder() const {
    if (folder_) return folder_->get();
    // errno is set so that callers can read the stored error as they would after a failed system
    // call.
    errno = error_;
    return -1;
}

int ItemAt::open(int flags, mode_t mode) const {
    const int at = folder();
    return at < 0 ? -1 : ::openat(at, name_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

std::optional<struct stat> ItemAt::status(bool followLink) const {
    struct stat info {};
    const int at = folder();
    if (at < 0 || ::fstatat(at, name_.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

// Opens this item itself as a folder through open, so O_NOFOLLOW applies. If the item is a link or
// not a folder, the child carries that errno and its calls fail with it.
ItemAt ItemAt::child(std::string_view name) const {
    std::string path = pathInFolder(path_, name);
    const int opened = open(O_PATH | O_DIRECTORY);
    if (opened < 0) return {errno, std::move(path)};
    return {std::make_shared<const Fd>(opened), std::string(name), std::move(path)};
}

ItemAt ItemAt::sibling(std::string name) const {
    std::string path = pathInFolder(parentFolderOf(path_), name);
    // Without an open folder, the sibling carries the same error, because it would be looked up in
    // that same folder.
    if (!folder_) return {error_, std::move(path)};
    return {folder_, std::move(name), std::move(path)};
}

// A native path that is not below the folder as text gives false: only paths under it can lead
// out. With root "/r" and "/r/l" linking to "/etc", the part is "/l", resolveBelow fails, and the
// result is true.
bool RootFolder::leadsOut(std::string_view native) const {
    const auto part = partBelow(native);
    return part && !resolveBelow(*part, true);
}

std::optional<ItemAt> RootFolder::itemBelow(std::string_view relative, bool followLast) const {
    auto item = resolveBelow(relative, followLast);
    if (!item) return std::nullopt;
    OpenFolder folder(::open(resolved.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // With resolved "/r" and item "/r/a/b", the parts are {"a", "b"}: only "a" is opened in the
    // loop, and "b" becomes the item's name.
    auto parts = pathParts(std::string_view(*item).substr(resolved == "/" ? 0 : resolved.size()));
    if (parts.empty()) parts.emplace_back(".");  // the root itself
    // Every folder on the way was a real one when the path was resolved: one that is a link now
    // fails the step, and so does one that has appeared since (".." stays only after a folder
    // that was missing).
    for (std::size_t i = 0; i + 1 < parts.size() && folder.fd >= 0; ++i) {
        // A "." or ".." before the last place can only come from the text tail after a missing
        // folder, so the walk stops here with ENOENT.
        if (parts[i] == ".." || parts[i] == ".") {
            folder.reset(-1);
            errno = ENOENT;
        } else {
            folder.reset(::openat(folder.fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
    }
    // errno is still that of the failed open or openat, or the ENOENT set above.
    if (folder.fd < 0) return ItemAt(errno, std::move(*item));
    if (parts.back() == "..") return ItemAt(ENOENT, std::move(*item));
    // The exchange leaves -1 in OpenFolder, so its destructor does not close the descriptor that
    // the Fd now owns.
    auto held = std::make_shared<const Fd>(std::exchange(folder.fd, -1));
    return ItemAt(std::move(held), std::move(parts.back()), std::move(*item));
}

}  // namespace platform
