#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/core/FileDescriptor.h"

// Paths and their symbolic links, for code that keeps what it reads and changes below a folder.
// Needs nothing else of the platform: the web engine's extension module builds this file in alone.
namespace platform {

// Where a path leads once its symbolic links are resolved, walking from `start` (a folder whose
// own links are resolved) down the components of `relative`, one at a time and without recursion.
// The last component's link is followed only when `followLast`. From the first component that
// does not exist (or is not a folder) on, the rest is added as it stands: a call on that path fails
// as it would have. nullopt for a loop of links (more than the system's 40) or a path too long for
// the system.
[[nodiscard]] std::optional<std::string> resolveLinks(std::string start, std::string_view relative, bool followLast);

// Whether `path` is `folder` or lies below it, compared as text (every absolute path lies below "/").
bool isAtOrBelow(std::string_view path, std::string_view folder);

// "<folder>/<name>" with one "/" (the folder "/" gives "/<name>").
std::string pathInFolder(std::string_view folder, std::string_view name);

// The folder a path names its item in: the text before its last "/" ("/" for "/x" and for a path
// with no "/").
std::string parentFolderOf(std::string_view path);

// An item as a resolution below a root found it: the folder that holds it, held open, and its
// name there. Calls made through it act in that folder, whatever its path names by then: a link
// put in place of a folder on the way afterwards changes nothing. None of them follows a link
// in the last place (the resolution that made the item has followed those it was asked to).
// When the folder could not be opened, every call fails with the error of that opening (ENOENT,
// ENOTDIR, ENAMETOOLONG...), as a call on the path would have.
class ItemAt {
public:
    // The item `name` in the open folder `folder`, at `path`.
    ItemAt(std::shared_ptr<const Fd> folder, std::string name, std::string path);
    // An item that cannot be reached: every call fails with `error`.
    ItemAt(int error, std::string path);

    // The item's path with its links resolved, for comparisons and messages.
    const std::string& path() const { return path_; }
    // The folder's descriptor and the item's name in it ("." for a root itself); -1 and errno set
    // to the folder's error when it is not open.
    int folder() const;
    const std::string& name() const { return name_; }

    // openat(2) of the item, with O_NOFOLLOW and O_CLOEXEC added: -1 with errno on a failure.
    int open(int flags, mode_t mode = 0) const;
    // fstatat(2) of the item itself (of its link's end when `followLink`); nullopt with errno.
    std::optional<struct stat> status(bool followLink = false) const;
    // The item as a folder, and an item named `name` in it (whose calls fail when it is none).
    ItemAt child(std::string_view name) const;
    // Another item of the same folder.
    ItemAt sibling(std::string name) const;

private:
    std::shared_ptr<const Fd> folder_;
    int error_ = 0;
    std::string name_;
    std::string path_;
};

// A folder that items are kept below once their links are resolved: a link under it that leads
// out of it counts as outside.
struct RootFolder {
    std::string path;      // absolute, without a trailing "/" ("/" stays "/")
    std::string resolved;  // `path` with its links resolved, once (`path` itself when that failed)

    // The folder at `path` (trailing "/"s dropped), its links resolved now.
    static RootFolder at(std::string path);

    // The part of `native` (an absolute path) below the folder as text, named by either of its
    // paths: "" for the folder itself, else the rest from its "/" (the whole path below "/");
    // nullopt when it lies elsewhere.
    std::optional<std::string_view> partBelow(std::string_view native) const;
    // Where `relative`, taken from the resolved folder, leads once its links are resolved (the
    // last one only when `followLast`); nullopt when that is outside the folder or cannot be told
    // (a loop of links, a path too long).
    std::optional<std::string> resolveBelow(std::string_view relative, bool followLast) const;
    // Whether `native` names an item below the folder as text that, with every link resolved,
    // lies outside it (or cannot be resolved): what must be refused.
    bool leadsOut(std::string_view native) const;
    // The item that `relative` leads to, as `resolveBelow` finds it, held by the folder that holds
    // it. That folder is reached again from the root one real folder at a time (never through a
    // link nor ".."), so it lies below the root whatever changed since. nullopt when outside.
    std::optional<ItemAt> itemBelow(std::string_view relative, bool followLast) const;
};

}  // namespace platform
