#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/core/FileDescriptor.h"
#include "platform/core/FileManager.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RootFolder.h"
#include "platform/core/UniformType.h"

using platform::Bytes;
using platform::Fd;
using platform::FileManager;
using platform::ItemAt;
using platform::Json;

namespace {

std::atomic<BRSLocalFilesystem::RenameFunction> renameFunction{&::renameat};

// Renames one item in place of the other, each in its own folder. 0 or an errno value.
int renameItem(const ItemAt& from, const ItemAt& to) {
    const int fromFolder = from.folder();
    if (fromFolder < 0) return errno;
    const int toFolder = to.folder();
    if (toFolder < 0) return errno;
    return renameFunction.load()(fromFolder, from.name().c_str(), toFolder, to.name().c_str()) == 0 ? 0 : errno;
}

std::string errnoDescription(int error) { return std::system_category().message(error); }

// An option counts only when it is a number (booleans are numbers), read as a truth value.
bool numberOption(const Json& options, const char* key) {
    if (!options.is_object()) return false;
    const auto it = options.find(key);
    if (it == options.end() || !platform::isNumber(*it)) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_float()) return it->get<double>() != 0.0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() != 0;
    return it->get<std::int64_t>() != 0;
}

std::int32_t removalError(int error) {
    switch (error) {
    case ENOENT: return BRSFileErrorNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return BRSFileErrorNoModificationAllowed;
    default: return BRSFileErrorAbort;
    }
}

std::int32_t copyMoveError(int error) {
    switch (error) {
    case EIO:
    case EFBIG: return BRSFileErrorNotReadable;
    case ENOSPC:
    case EDQUOT: return BRSFileErrorQuotaExceeded;
    case EACCES:
    case EPERM:
    case EROFS: return BRSFileErrorNoModificationAllowed;
    default: return BRSFileErrorInvalidModification;
    }
}

// A whole read must fit in memory: more than the machine's physical memory is refused at once.
std::uint64_t largestRead() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// The bytes of the slice of a regular file; nullopt when the file cannot be read whole.
std::optional<Bytes> readSlice(const ItemAt& item, std::int64_t start, std::int64_t end) {
    // Only regular files: a FIFO or a device would block or never end. O_NONBLOCK keeps the open
    // itself from waiting should the item change kind in between.
    const auto before = item.status();
    if (!before || !S_ISREG(before->st_mode)) return std::nullopt;
    Fd fd(item.open(O_RDONLY | O_NONBLOCK));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t offset = start > 0 ? static_cast<std::uint64_t>(start) : 0;
    const std::uint64_t available = offset < size ? size - offset : 0;
    std::uint64_t length = available;
    // end - start bytes from the offset; an end before the start reads nothing.
    if (end >= 0) length = std::min(available, BRSFileSystem::sliceLength(start, end));
    if (length > largestRead()) return std::nullopt;

    Bytes data;
    data.resize(static_cast<std::size_t>(length));  // std::bad_alloc is caught by the caller
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::pread(fd.get(), data.data() + done, data.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;  // the file shrank meanwhile
        done += static_cast<std::size_t>(got);
    }
    data.resize(done);
    return data;
}

// A name for work in progress beside an item, hidden from a casual listing.
ItemAt temporaryBeside(const ItemAt& item) { return item.sibling(".brsfile-" + platform::uuidString()); }

// Flushes an item (a file, or every file of the volume holding a folder) to storage.
void flushToStorage(const ItemAt& item, bool isDirectory) {
    Fd fd(item.open(O_RDONLY | (isDirectory ? O_DIRECTORY : 0)));
    if (fd.get() < 0) return;
    if (isDirectory)
        ::syncfs(fd.get());
    else
        ::fsync(fd.get());
}

int errorOf(const platform::Error& error) { return error.code != 0 ? static_cast<int>(error.code) : EIO; }

// Copies the source to a temporary name in the destination's folder and renames it into place,
// never over an existing item: a failed copy leaves nothing behind. 0 or an errno value.
int copyIntoPlace(const ItemAt& source, const ItemAt& destination) {
    const ItemAt temporary = temporaryBeside(destination);
    if (auto error = FileManager::copyItem(source, temporary)) {
        FileManager::removeItem(temporary);
        return errorOf(*error);
    }
    if (destination.status(true)) {
        FileManager::removeItem(temporary);
        return EEXIST;
    }
    if (const int error = renameItem(temporary, destination)) {
        FileManager::removeItem(temporary);
        return error;
    }
    return 0;
}

// Moves the source in the place of the destination in one step: rename(2) on one volume; across
// volumes a copy under a temporary name next to the destination, flushed, renamed over it, and
// only then the source removed. A failure leaves the source and any old destination as they were.
int moveIntoPlace(const ItemAt& source, const ItemAt& destination, bool sourceIsDirectory) {
    const int error = renameItem(source, destination);
    if (error != EXDEV) return error;
    const ItemAt temporary = temporaryBeside(destination);
    if (auto copyError = FileManager::copyItem(source, temporary)) {
        FileManager::removeItem(temporary);
        return errorOf(*copyError);
    }
    flushToStorage(temporary, sourceIsDirectory);
    if (const int renameError = renameItem(temporary, destination)) {
        FileManager::removeItem(temporary);
        return renameError;
    }
    FileManager::removeItem(source);
    return 0;
}

// The path with symbolic links, "." and ".." resolved; the last component may be missing.
std::optional<std::string> canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return std::string(resolved);
    if (!::realpath(platform::parentFolderOf(path).c_str(), resolved)) return std::nullopt;
    const std::string folder = resolved;
    return (folder == "/" ? std::string() : folder) + "/" + path.substr(path.rfind('/') + 1);
}

// A folder's listing from its descriptor, which it takes over; nullptr (the descriptor closed) on
// a failure.
DIR* openFolder(int descriptor) {
    if (descriptor < 0) return nullptr;
    DIR* dir = ::fdopendir(descriptor);
    if (!dir) ::close(descriptor);
    return dir;
}

// Whether the item, or the folder its link leads to, is an empty folder.
bool isEmptyDirectory(const ItemAt& item) {
    const int folder = item.folder();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(nullptr, &::closedir);
    if (folder >= 0) dir.reset(openFolder(::openat(folder, item.name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") return false;
    }
    return true;
}

// The components of a path, empty ones dropped, each ".." taking the one before it away (a leading
// ".." is dropped too); "." components are dropped when `dropDots`, else kept.
std::vector<std::string_view> walkComponents(std::string_view path, bool dropDots) {
    std::vector<std::string_view> components;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const auto slash = std::min(path.find('/', begin), path.size());
        const auto component = path.substr(begin, slash - begin);
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && !(dropDots && component == ".")) {
            components.push_back(component);
        }
        begin = slash + 1;
    }
    return components;
}

}  // namespace

BRSLocalFilesystem::BRSLocalFilesystem(std::string name, std::string root)
    : BRSFileSystem(std::move(name)), root_(platform::RootFolder::at(std::move(root))) {}

std::int32_t BRSLocalFilesystem::Target::error(bool change) const {
    if (!outside) return BRSFileErrorEncoding;
    return change ? BRSFileErrorSecurity : BRSFileErrorNotFound;
}

BRSLocalFilesystem::Target BRSLocalFilesystem::targetOf(const BRSFilesystemURL& url, bool followLast) const {
    if (!url.fullPath()) return {};
    const auto native = filesystemPathForFullPath(*url.fullPath());
    if (!native) return {};
    return targetOfPath(*native, followLast);
}

BRSLocalFilesystem::Target BRSLocalFilesystem::targetOfPath(const std::string& native, bool followLast) const {
    // A path too long for the system: every call on it fails with the system's own error for
    // that, and no link on it is followed.
    if (native.size() >= PATH_MAX) return {ItemAt(ENAMETOOLONG, native)};
    const auto below = root_.partBelow(native);
    auto item = below ? root_.itemBelow(*below, followLast) : std::nullopt;
    if (!item) return {std::nullopt, true};
    return {std::move(item)};
}

void BRSLocalFilesystem::setRenameFunctionForTesting(RenameFunction rename) {
    renameFunction.store(rename ? rename : &::renameat);
}

// --- names

std::string BRSLocalFilesystem::stripQueryParametersFromPath(std::string_view path) {
    return std::string(path.substr(0, path.find('?')));
}

std::string BRSLocalFilesystem::normalizePath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    const auto components = walkComponents(path, false);
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) result += '/';
        result += components[i];
    }
    return result;
}

std::optional<std::string> BRSLocalFilesystem::filesystemPathForFullPath(std::string_view fullPath) const {
    const std::string path = stripQueryParametersFromPath(fullPath);
    if (path.find('\0') != std::string::npos) return std::nullopt;
    // "." and ".." resolved as the system would, so no component can climb out of the root and
    // "/x/." names the same item as "/x".
    const auto components = walkComponents(path, true);
    std::string native = root_.path == "/" ? std::string() : root_.path;
    for (const auto component : components) {
        native += '/';
        native += component;
    }
    if (native.empty()) native = "/";
    return native;
}

std::optional<std::string> BRSLocalFilesystem::fullPathForFileSystemPath(std::string_view path) const {
    if (root_.path == "/") {
        if (path.empty() || path.front() != '/') return std::nullopt;
        return std::string(path.substr(1));
    }
    if (path == root_.path) return std::string();
    if (path.size() > root_.path.size() && path.starts_with(root_.path) && path[root_.path.size()] == '/')
        return std::string(path.substr(root_.path.size()));
    return std::nullopt;
}

std::optional<BRSFilesystemURL> BRSLocalFilesystem::URLforFullPath(const std::optional<std::string>& fullPath) const {
    if (!fullPath) return std::nullopt;
    static constexpr platform::CharacterSet kAllowed{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                                     "-._~!$&'()*+,=@/"};
    const std::string escaped = platform::percentEncode(*fullPath, kAllowed);
    const char* separator = !fullPath->empty() && fullPath->front() == '/' ? "" : "/";
    return BRSFilesystemURL::fileSystemURLWithString(std::string(BRSFilesystemURL::kScheme) + "://" +
                                                     std::string(BRSFilesystemURL::kHost) + "/" + name() +
                                                     separator + escaped);
}

std::optional<std::string> BRSLocalFilesystem::filesystemPathForURL(const BRSFilesystemURL& url) {
    if (!url.fullPath()) return std::nullopt;
    return filesystemPathForFullPath(*url.fullPath());
}

std::optional<BRSFilesystemURL> BRSLocalFilesystem::URLforFilesystemPath(const std::string& path) {
    auto fullPath = fullPathForFileSystemPath(path);
    if (!fullPath) return std::nullopt;
    return URLforFullPath(fullPath);
}

std::optional<std::string> BRSLocalFilesystem::getMimeTypeFromPath(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    const std::string last = lastPathComponent(*path);
    const auto dot = last.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : last.substr(dot + 1);
    const std::string identifier = platform::uniformTypeForFilenameExtension(extension);
    if (auto mimeType = platform::preferredMimeTypeForUniformType(identifier)) return mimeType;
    if (identifier.find("m4a-audio") != std::string::npos) return "audio/mp4";
    if (extension.find("wav") != std::string::npos) return "audio/wav";
    if (extension.find("css") != std::string::npos) return "text/css";
    return std::nullopt;
}

bool BRSLocalFilesystem::canCopyMoveSrc(std::string_view source, std::string_view destination) {
    if (source.empty() || destination.find(source) == std::string_view::npos) return true;
    if (destination.size() <= source.size()) return true;
    const auto window = destination.substr(source.size() - 1, destination.size() - source.size());
    return window.find('/') == std::string_view::npos;
}

// --- entries

platform::Url BRSLocalFilesystem::fileUrlOfItem(const std::string& nativePath) {
    auto url = platform::Url::fileUrl(nativePath);
    if (FileManager::isDirectory(nativePath) && !url.absoluteString().ends_with('/'))
        url = platform::Url::parse(url.absoluteString() + "/").value_or(url);
    return url;
}

Json BRSLocalFilesystem::makeEntryForPath(const std::string& fullPath, bool isDirectory) {
    Json entry = entryRecord(fullPath, lastPathComponent(stripQueryParametersFromPath(fullPath)), isDirectory);
    if (auto native = filesystemPathForFullPath(fullPath)) {
        if (auto text = transformedUrlText(fileUrlOfItem(*native))) entry["nativeURL"] = *text;
    }
    return entry;
}

std::optional<Json> BRSLocalFilesystem::makeEntryForLocalURL(const BRSFilesystemURL& url) {
    const auto target = targetOf(url, true);
    const auto info = target.item ? target.item->status() : std::nullopt;
    if (!info) return std::nullopt;
    return makeEntryForPath(*url.fullPath(), S_ISDIR(info->st_mode));
}

BRSPluginResult::Ptr BRSLocalFilesystem::entryForLocalURI(const BRSFilesystemURL& url) {
    if (auto entry = makeEntryForLocalURL(url))
        return BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK, std::move(*entry));
    return ioError(BRSFileErrorNotFound);
}

BRSPluginResult::Ptr BRSLocalFilesystem::getFileForURL(const BRSFilesystemURL& folder, const Json& requestedPath,
                                                       const Json& options) {
    const bool create = numberOption(options, "create");
    const bool exclusive = numberOption(options, "exclusive");
    const bool getDir = numberOption(options, "getDir");
    if (!requestedPath.is_string()) return ioError(BRSFileErrorEncoding);
    const auto& requested = requestedPath.get_ref<const std::string&>();
    // ":" and "?" as for new names: a "?" would make the item's URL name another one.
    if (requested.find_first_of(std::string_view(":?\0", 3)) != std::string::npos) return ioError(BRSFileErrorEncoding);

    // Always below the folder: its full path, one "/", the requested path without leading "/"s.
    std::string_view base = folder.fullPath() ? std::string_view(*folder.fullPath()) : std::string_view();
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string_view below = requested;
    while (!below.empty() && below.front() == '/') below.remove_prefix(1);
    const auto url = URLforFullPath(normalizePath(std::string(base) + "/" + std::string(below)));
    if (!url) return ioError(BRSFileErrorEncoding);
    const auto target = targetOf(*url, true);
    if (!target.item) return ioError(target.error(create));
    const ItemAt& item = *target.item;

    const auto info = item.status();
    const bool exists = info.has_value();
    if (exists && !create && S_ISDIR(info->st_mode) != getDir) return ioError(BRSFileErrorTypeMismatch);
    if (!exists && !create) return ioError(BRSFileErrorNotFound);
    if (exists && create && exclusive) return ioError(BRSFileErrorPathExists);
    if (!exists) {
        if (getDir) {
            const int holder = item.folder();
            if (holder < 0 || ::mkdirat(holder, item.name().c_str(), 0777) != 0) {
                platform::log(platform::format("error creating directory: %@", errnoDescription(errno)));
                return ioError(BRSFileErrorAbort);
            }
        } else {
            Fd fd(item.open(O_WRONLY | O_CREAT | O_EXCL, 0666));
            if (fd.get() < 0) return ioError(BRSFileErrorAbort);
        }
    }
    return BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK,
                                                                makeEntryForPath(*url->fullPath(), getDir));
}

BRSPluginResult::Ptr BRSLocalFilesystem::getParentForURL(const BRSFilesystemURL& url) {
    const bool isRoot = !url.fullPath() || url.fullPath()->empty();
    const BRSFilesystemURL parent = isRoot || !url.url()
                                        ? url
                                        : BRSFilesystemURL::fileSystemURLWithURL(url.url()->deletingLastPathComponent());
    const auto target = targetOf(parent, true);
    const auto info = target.item ? target.item->status() : std::nullopt;
    if (!info) return ioError(BRSFileErrorNotFound);
    return BRSPluginResult::resultWithStatusMessageAsDictionary(
        BRSCommandStatusOK, makeEntryForPath(*parent.fullPath(), S_ISDIR(info->st_mode)));
}

BRSPluginResult::Ptr BRSLocalFilesystem::setMetadataForURL(const BRSFilesystemURL& url, const Json& metadata) {
    // Every refusal, an item through a link that leads out included, answers the same.
    const auto target = targetOf(url, true);
    if (target.item && metadata.is_object()) {
        const auto it = metadata.find(platform::kBackupExclusionMetadataKey);
        if (it != metadata.end() && platform::isNumber(*it)) {
            const bool excluded = numberOption(metadata, platform::kBackupExclusionMetadataKey);
            if (!FileManager::setExcludedFromBackup(*target.item, excluded))
                return BRSPluginResult::resultWithStatus(BRSCommandStatusOK);
        }
    }
    return BRSPluginResult::resultWithStatus(BRSCommandStatusError);
}

// --- removal

namespace {

// Removes the item (with all it holds when recursive). A folder is removed only when empty
// otherwise, in one step (rmdir), so nothing can slip in between a test and the removal.
BRSPluginResult::Ptr doRemove(const ItemAt& item, bool recursive) {
    try {
        int error = 0;
        const auto info = item.status();
        if (!info) {
            error = errno;
        } else if (recursive) {
            if (auto failure = FileManager::removeItem(item)) error = errorOf(*failure);
        } else if (S_ISDIR(info->st_mode)) {
            if (::unlinkat(item.folder(), item.name().c_str(), AT_REMOVEDIR) != 0) {
                error = errno;
                if (error == ENOTEMPTY || error == EEXIST) return BRSFileSystem::ioError(BRSFileErrorInvalidModification);
            }
        } else if (::unlinkat(item.folder(), item.name().c_str(), 0) != 0) {
            error = errno;
        }
        if (error == 0) return BRSPluginResult::resultWithStatus(BRSCommandStatusOK);
        platform::log(platform::format("error removing filesystem entry at %@: %@", item.path(), errnoDescription(error)));
        return BRSFileSystem::ioError(removalError(error));
    } catch (const std::exception&) {
        return BRSFileSystem::error(BRSFileErrorSyntax);
    }
}

}  // namespace

BRSPluginResult::Ptr BRSLocalFilesystem::removeFileAtURL(const BRSFilesystemURL& url) {
    // A link is removed itself: only the folders above it are resolved.
    const auto target = targetOf(url, false);
    if (!target.item) return ioError(target.error(true));
    if (target.item->path() == root_.resolved) return ioError(BRSFileErrorNoModificationAllowed);
    if (!target.item->status()) return ioError(BRSFileErrorNotFound);
    return doRemove(*target.item, false);
}

BRSPluginResult::Ptr BRSLocalFilesystem::recursiveRemoveFileAtURL(const BRSFilesystemURL& url) {
    const auto target = targetOf(url, false);
    if (!target.item) return ioError(target.error(true));
    if (target.item->path() == root_.resolved) return ioError(BRSFileErrorNoModificationAllowed);
    return doRemove(*target.item, true);
}

BRSPluginResult::Ptr BRSLocalFilesystem::readEntriesAtURL(const BRSFilesystemURL& url) {
    const auto native = filesystemPathForURL(url);
    const auto target = targetOf(url, true);
    if (!native || !target.item) return ioError(target.error(false));
    std::unique_ptr<DIR, int (*)(DIR*)> dir(openFolder(target.item->open(O_RDONLY | O_DIRECTORY)), &::closedir);
    if (!dir) return ioError(BRSFileErrorNotFound);
    Json entries = Json::array();
    // Named below the folder as the page named it, looked at where it lies.
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view itemName = item->d_name;
        if (itemName == "." || itemName == "..") continue;
        struct stat info {};
        const bool isDirectory = ::fstatat(::dirfd(dir.get()), item->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        if (auto fullPath = fullPathForFileSystemPath(platform::pathInFolder(*native, itemName)))
            entries.push_back(makeEntryForPath(*fullPath, isDirectory));
    }
    return BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatusOK, std::move(entries));
}

// --- content

BRSPluginResult::Ptr BRSLocalFilesystem::truncateFileAtURL(const BRSFilesystemURL& url, std::uint64_t position) {
    const auto target = targetOf(url, true);
    if (!target.item) return ioError(target.error(true));
    Fd fd(target.item->open(O_WRONLY | O_NONBLOCK));
    if (fd.get() < 0) return BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, 0);
    // A length the system cannot take (a negative position from the page arrives as a huge
    // unsigned one) changes nothing.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::ftruncate(fd.get(), static_cast<off_t>(position)) != 0)
        return ioError(BRSFileErrorInvalidModification);
    ::fsync(fd.get());
    return BRSPluginResult::resultWithStatusMessageAsNSInteger(BRSCommandStatusOK, static_cast<std::int64_t>(position));
}

BRSPluginResult::Ptr BRSLocalFilesystem::writeToFileAtURL(const BRSFilesystemURL& url,
                                                          std::span<const std::uint8_t> data, std::uint64_t position) {
    const auto target = targetOf(url, true);
    if (!target.item) return ioError(target.error(true));
    const ItemAt& item = *target.item;
    constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // An existing file keeps its bytes until they are written over; a new one starts at 0.
    int descriptor = item.open(O_WRONLY | O_NONBLOCK);
    if (descriptor < 0 && errno == ENOENT) {
        if (data.empty()) return BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, 0);
        descriptor = item.open(O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0666);
        position = 0;
    }
    Fd fd(descriptor);
    if (fd.get() < 0) return error(BRSFileErrorInvalidModification);
    // A position the system cannot take (a negative one from the page) writes at the end.
    struct stat info {};
    if (position > kLargestOffset || data.size() > kLargestOffset - position) {
        if (::fstat(fd.get(), &info) != 0) return error(BRSFileErrorInvalidModification);
        position = static_cast<std::uint64_t>(info.st_size);
        if (data.size() > kLargestOffset - position) return error(BRSFileErrorInvalidModification);
    }
    if (::lseek(fd.get(), static_cast<off_t>(position), SEEK_SET) < 0 ||
        !platform::writeAll(fd.get(), std::as_bytes(data)) || ::ftruncate(fd.get(), static_cast<off_t>(position + data.size())) != 0 || ::close(fd.release()) != 0)
        return error(BRSFileErrorInvalidModification);
    return BRSPluginResult::resultWithStatusMessageAsNSInteger(BRSCommandStatusOK, static_cast<std::int64_t>(data.size()));
}

void BRSLocalFilesystem::readFileAtURL(const BRSFilesystemURL& url, std::int64_t start, std::int64_t end,
                                       ReadCallback callback) {
    std::optional<Bytes> data;
    std::string mimeType = "*/*";
    std::int32_t failure = BRSFileErrorNotFound;
    try {
        mimeType = getMimeTypeFromPath(filesystemPathForURL(url)).value_or("*/*");
        const auto target = targetOf(url, true);
        if (target.item)
            data = readSlice(*target.item, start, end);
        else
            failure = target.error(false);
    } catch (const std::exception&) {  // no memory for the slice
        data.reset();
    }
    const std::int32_t error = data ? 0 : failure;
    callback(std::move(data), std::move(mimeType), error);
}

void BRSLocalFilesystem::getFileMetadataForURL(const BRSFilesystemURL& url, ResultCallback callback) {
    // The item itself, a link as a link; one through a folder link that leads out is missing.
    const auto native = filesystemPathForURL(url);
    const auto target = targetOf(url, false);
    if (target.outside) return callback(error(BRSFileErrorNotFound));
    if (!native || !target.item) return callback(ioError(target.error(false)));
    platform::Error failure;
    const auto attributes = FileManager::attributesOfItem(*target.item, &failure);
    if (!attributes) {
        platform::log(platform::format("error getting metadata: %@", failure.description));
        const bool missing = failure.code == ENOENT || failure.code == ENOTDIR;
        return callback(error(missing ? BRSFileErrorNotFound : BRSFileErrorAbort));
    }
    const auto size = attributes->type == platform::FileAttributes::Type::File ? attributes->size : 0;
    const auto modified = std::chrono::duration<double, std::milli>(attributes->modificationDate.time_since_epoch());
    Json metadata = {{"size", size},
                     {"fullPath", *url.fullPath()},
                     {"name", lastPathComponent(*native)},
                     {"type", ""},
                     {"lastModifiedDate", modified.count()}};
    callback(BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK, std::move(metadata)));
}

// --- copy and move

void BRSLocalFilesystem::copyFileToURL(const BRSFilesystemURL& destinationFolder, const std::string& newName,
                                       const std::shared_ptr<BRSFileSystem>& sourceFileSystem,
                                       const BRSFilesystemURL& source, bool copy, ResultCallback callback) {
    auto fail = [&](std::int32_t failure) { callback(ioError(failure)); };
    const auto nativeFolder = filesystemPathForURL(destinationFolder);
    const auto folderTarget = targetOf(destinationFolder, true);
    if (!nativeFolder || !folderTarget.item) return fail(folderTarget.error(true));
    if (!folderTarget.item->status()) return fail(BRSFileErrorNotFound);
    if (!isValidNewName(newName)) return fail(BRSFileErrorEncoding);
    // Made in the folder that was resolved, whatever its path names by then.
    const ItemAt newItem = folderTarget.item->child(newName);
    const std::string& newPath = newItem.path();
    const std::string newFullPath = fullPathForFileSystemPath(platform::pathInFolder(*nativeFolder, newName)).value_or(std::string());

    auto local = std::dynamic_pointer_cast<BRSLocalFilesystem>(sourceFileSystem);
    if (!local) {
        // Another kind of store: its bytes, written here in one step. The source stays.
        if (!sourceFileSystem) return fail(BRSFileErrorNotFound);
        auto self = std::static_pointer_cast<BRSLocalFilesystem>(shared_from_this());
        sourceFileSystem->readFileAtURL(
            source, 0, -1,
            [self, newItem, newFullPath, callback](std::optional<Bytes> data, std::optional<std::string>,
                                                   std::int32_t readError) {
                if (!data) return callback(ioError(readError != 0 ? readError : BRSFileErrorNotFound));
                const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
                if (FileManager::writeFileAtomically(newItem, bytes)) return callback(ioError(BRSFileErrorAbort));
                callback(BRSPluginResult::resultWithStatusMessageAsDictionary(
                    BRSCommandStatusOK, self->makeEntryForPath(newFullPath, false)));
            });
        return;
    }

    // A copy reads what the source leads to; a move takes the item itself, a link as a link.
    const auto sourceTarget = local->targetOf(source, copy);
    if (!sourceTarget.item) return fail(sourceTarget.error(!copy));
    const ItemAt& sourceItem = *sourceTarget.item;
    const std::string& sourcePath = sourceItem.path();
    const auto sourceInfo = sourceItem.status(true);
    if (!sourceInfo) return fail(BRSFileErrorNotFound);
    // Moving a root away would take the whole file system with it.
    if (!copy && sourcePath == local->resolvedRoot()) return fail(BRSFileErrorNoModificationAllowed);
    if (newPath == sourcePath) return fail(BRSFileErrorInvalidModification);
    const auto targetInfo = newItem.status(true);
    // The same item under another name (".", another root, a link): replacing it would delete it.
    if (targetInfo && targetInfo->st_dev == sourceInfo->st_dev && targetInfo->st_ino == sourceInfo->st_ino)
        return fail(BRSFileErrorInvalidModification);
    const bool sourceIsDirectory = S_ISDIR(sourceInfo->st_mode);
    const bool targetIsDirectory = targetInfo && S_ISDIR(targetInfo->st_mode);
    if (sourceIsDirectory && targetInfo && !targetIsDirectory) return fail(BRSFileErrorInvalidModification);
    if (sourceIsDirectory) {
        // Into itself, by the names given and by the items they name.
        const auto canonicalSource = canonicalPath(sourcePath);
        const auto canonicalTarget = canonicalPath(newPath);
        const bool intoItself = !canCopyMoveSrc(sourcePath, newPath) || !canonicalSource || !canonicalTarget ||
                                *canonicalTarget == *canonicalSource ||
                                canonicalTarget->starts_with(*canonicalSource == "/" ? "/" : *canonicalSource + "/");
        if (intoItself) return fail(BRSFileErrorInvalidModification);
    }

    int failure = 0;
    if (copy) {
        if (targetInfo) return fail(BRSFileErrorPathExists);
        failure = copyIntoPlace(sourceItem, newItem);
    } else {
        if (!sourceIsDirectory && targetIsDirectory) return fail(BRSFileErrorInvalidModification);
        if (targetIsDirectory && !isEmptyDirectory(newItem)) return fail(BRSFileErrorInvalidModification);
        failure = moveIntoPlace(sourceItem, newItem, sourceIsDirectory);
    }
    if (failure != 0) return fail(copyMoveError(failure));
    callback(BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK,
                                                                  makeEntryForPath(newFullPath, sourceIsDirectory)));
}
