#pragma once

#include <optional>
#include <string>
#include <string_view>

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
};

}  // namespace platform
