/*
 * Resolves photo-library URLs to Asset objects, builds such URLs, and lets SimulatedPhotoLibrary
 * add items to the folder it holds. The folder carries a JSON manifest whose entries (id, file,
 * optional filename, uti and date) itemFromJson and itemToJson convert. assetForUrl queues lookUp
 * on one serial queue; lookUp checks authorization, reads id and ext from the URL query, scans the
 * manifest and serves the first entry whose file really lies inside the folder. addItem writes the
 * content file, then rewrites the manifest under the library's mutex and returns the item's URL
 * from urlForItem.
 */
#include "platform/photos/PhotoLibrary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Process.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/Text.h"
#include "platform/core/UniformType.h"
#include "platform/photos/SimulatedPhotoLibrary.h"

namespace platform {

namespace {

SerialQueue& libraryQueue() {
    // One queue serves every lookup, so lookups run one at a time and waitUntilIdle covers them
    // all.
    static SerialQueue queue("photo-library");
    return queue;
}

// Identifiers and extensions stand in the query as values: "&", "=" and "+" are escaped too.
constexpr CharacterSet kQueryValueAllowed{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"};

std::string extensionOf(std::string_view filename) {
    // The directory part is dropped first, so a dot in a folder name is never taken: "a.d/photo"
    // gives "" and "x/pic.tar.jpg" gives "jpg".
    const auto slash = filename.rfind('/');
    if (slash != std::string_view::npos) filename.remove_prefix(slash + 1);
    const auto dot = filename.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(filename.substr(dot + 1));
}

std::string lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A manifest path names a file inside the folder: relative, without "." or ".." components.
bool isInsideFolder(std::string_view file) {
    if (file.empty() || file.front() == '/') return false;
    while (!file.empty()) {
        const auto slash = file.find('/');
        const auto part = file.substr(0, slash);
        // Rejects ".", ".." and empty parts: "a/../b" and "a//b" fail, "a/b.jpg" passes.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        file.remove_prefix(slash + 1);
    }
    return true;
}

std::optional<PhotoLibraryItem> itemFromJson(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto id = entry.find("id");
    const auto file = entry.find("file");
    // id and file must be strings; the optional fields below are skipped, not fatal, when their
    // type is wrong.
    if (id == entry.end() || !id->is_string() || file == entry.end() || !file->is_string()) return std::nullopt;
    PhotoLibraryItem item{id->get<std::string>(), file->get<std::string>(), std::nullopt, std::nullopt, std::nullopt};
    if (auto it = entry.find("filename"); it != entry.end() && it->is_string()) item.filename = it->get<std::string>();
    if (auto it = entry.find("uti"); it != entry.end() && it->is_string())
        item.uniformTypeIdentifier = it->get<std::string>();
    if (auto it = entry.find("date"); it != entry.end() && it->is_number()) {
        // A date the clock cannot hold (half its range leaves room for rounding) is no date.
        static const double limit = std::chrono::duration<double>(FileTime::duration::max()).count() / 2;
        const std::chrono::duration<double> seconds(it->get<double>());
        // NaN and infinity fail isfinite and leave the date unset.
        if (std::isfinite(seconds.count()) && std::abs(seconds.count()) < limit)
            item.date = FileTime(std::chrono::duration_cast<FileTime::duration>(seconds));
    }
    return item;
}

Json itemToJson(const PhotoLibraryItem& item) {
    Json entry = {{"id", item.identifier}, {"file", item.file}};
    if (item.filename) entry["filename"] = *item.filename;
    if (item.uniformTypeIdentifier) entry["uti"] = *item.uniformTypeIdentifier;
    if (item.date)
        entry["date"] = std::chrono::duration<double>(item.date->time_since_epoch()).count();
    return entry;
}

// The location of `file` in `folder` with every symbolic link resolved, when it lies inside the
// folder (itself resolved); nullopt otherwise or when it does not exist.
std::optional<std::string> resolvedInside(const std::string& folder, const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    // canonical fails on a path that does not exist, which ends the check for that entry.
    const fs::path root = fs::canonical(folder, error);
    if (error) return std::nullopt;
    const fs::path resolved = fs::canonical(fs::path(folder) / file, error);
    if (error) return std::nullopt;
    // Compared component by component, so root "/lib" is no prefix of "/library/x"; the resolved
    // path must also be longer than the root, so the folder itself is refused.
    const auto [rootEnd, resolvedEnd] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (rootEnd != root.end() || resolvedEnd == resolved.end()) return std::nullopt;
    return resolved.string();
}

// The manifest's entries; an empty array when there is no manifest, nullopt when it cannot be read.
std::optional<Json> readManifest(const std::string& folder) {
    const std::string path = folder + "/" + SimulatedPhotoLibrary::kManifestName;
    // No manifest means an empty library, not a failure.
    if (!FileManager::fileExists(path)) return Json::array();
    // 16 MiB; a larger manifest counts as unreadable.
    constexpr std::uint64_t kMaxManifestSize = 16 << 20;
    auto text = FileManager::contentsOfFile(path, kMaxManifestSize);
    if (!text) return std::nullopt;
    auto manifest = parseJson(*text);
    if (!manifest || !manifest->is_array()) return std::nullopt;
    return manifest;
}

// The value of `name` in a query of name=value pairs joined by "&", decoded.
std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
    // The first pair with that name wins; pairs without "=" are skipped, and the name is matched
    // as written, without decoding.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) return percentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::string filenameOf(const PhotoLibraryItem& item) { return item.filename.value_or(lastComponent(item.file)); }

// Runs on the library's thread.
void lookUp(const Url& url, const PhotoLibrary::ResultHandler& result, const PhotoLibrary::FailureHandler& failure) {
    const auto& library = SimulatedPhotoLibrary::shared();
    const auto folder = library.folder();
    const auto authorization = library.authorization();
    // Only Denied stops here; every other authorization state goes on to the lookup.
    if (authorization == PhotoLibraryAuthorization::Denied) {
        failure(Error{kPhotoLibraryErrorDomain, kPhotoLibraryErrorAccessDenied,
                      "The user has denied the application access to the photo library."});
        return;
    }
    const auto query = url.query();
    const auto id = query ? queryValue(*query, "id") : std::nullopt;
    const auto ext = query ? queryValue(*query, "ext") : std::nullopt;
    // A URL this library does not serve, or no folder set, gives no asset rather than an error.
    if (!folder || url.scheme() != kPhotoLibraryScheme || url.host() != "asset" || !id || !ext) {
        result(nullptr);
        return;
    }
    auto manifest = readManifest(*folder);
    // Besides a denial, this is the only case reported through failure.
    if (!manifest) {
        failure(Error{kPhotoLibraryErrorDomain, kPhotoLibraryErrorUnavailable, "The photo library could not be read."});
        return;
    }
    for (const auto& entry : *manifest) {
        auto item = itemFromJson(entry);
        if (!item || item->identifier != *id) continue;
        const std::string filename = filenameOf(*item);
        // Extensions compare without case, so the upper-case ext that urlForItem writes matches
        // "pic.jpg"; an entry that fails a check is skipped and later entries with the same id are
        // still tried.
        if (!equalsIgnoringCase(extensionOf(filename), *ext) || !isInsideFolder(item->file)) continue;
        // Served only where it really lies inside the library: no symbolic link leads out of it.
        const auto path = resolvedInside(*folder, item->file);
        if (!path) continue;
        const auto attributes = FileManager::attributesOfItem(*path);
        // Directories and other non-regular items are not served.
        if (!attributes || attributes->type != FileAttributes::Type::File) continue;
        const std::string type =
            item->uniformTypeIdentifier.value_or(uniformTypeForFilenameExtension(extensionOf(filename)));
        auto representation = std::make_shared<const AssetRepresentation>(*path, attributes->size, filename, type);
        result(std::make_shared<const Asset>(url, item->date, std::move(representation)));
        return;
    }
    result(nullptr);
}

}  // namespace

void PhotoLibrary::assetForUrl(const Url& url, ResultHandler result, FailureHandler failure) const {
    libraryQueue().async([url, result = std::move(result), failure = std::move(failure)] {
        // Missing handlers become no-ops so lookUp can call either one unconditionally; both run
        // on the library's thread.
        lookUp(url, result ? result : [](std::shared_ptr<const Asset>) {},
               failure ? failure : [](const Error&) {});
    });
}

Url PhotoLibrary::urlForItem(const PhotoLibraryItem& item) {
    // For id "x&y" and filename "pic.jpg", ext is "JPG" and the URL reads kPhotoLibraryScheme
    // followed by ://asset/asset.JPG?id=x%26y&ext=JPG.
    const std::string ext = toUpper(extensionOf(filenameOf(item)));
    const std::string encodedExt = percentEncode(ext, kQueryValueAllowed);
    return *Url::parse(std::string(kPhotoLibraryScheme) + "://asset/asset." + encodedExt + "?id=" +
                       percentEncode(item.identifier, kQueryValueAllowed) + "&ext=" + encodedExt);
}

void PhotoLibrary::waitUntilIdle() { libraryQueue().waitUntilIdle(); }

// The stand-in shares the manifest's reading and writing above with the lookups.

SimulatedPhotoLibrary& SimulatedPhotoLibrary::shared() {
    static SimulatedPhotoLibrary* library = [] {
        auto* made = new SimulatedPhotoLibrary;  // never destroyed: the library's thread may still read it at exit
        // A process reset forgets the folder and restores Authorized.
        registerProcessReset([made] {
            std::lock_guard lock(made->mutex_);
            made->folder_.reset();
            made->authorization_ = PhotoLibraryAuthorization::Authorized;
        });
        return made;
    }();
    return *library;
}

void SimulatedPhotoLibrary::setFolder(std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

std::optional<std::string> SimulatedPhotoLibrary::folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

void SimulatedPhotoLibrary::setAuthorization(PhotoLibraryAuthorization authorization) {
    std::lock_guard lock(mutex_);
    authorization_ = authorization;
}

PhotoLibraryAuthorization SimulatedPhotoLibrary::authorization() const {
    std::lock_guard lock(mutex_);
    return authorization_;
}

std::optional<Url> SimulatedPhotoLibrary::addItem(const PhotoLibraryItem& item, std::string_view content, Error* error) {
    auto fail = [&](Error e) -> std::optional<Url> {
        if (error) *error = std::move(e);
        return std::nullopt;
    };
    const auto libraryFolder = folder();
    if (!libraryFolder) return fail(Error{kPhotoLibraryErrorDomain, kPhotoLibraryErrorUnavailable, "No library folder is set."});
    // Refuses absolute paths and ".", ".." or empty parts, as lookUp does.
    if (!isInsideFolder(item.file))
        return fail(Error{kPhotoLibraryErrorDomain, kPhotoLibraryErrorUnavailable, "The item's file must lie inside the library folder."});
    const std::string path = *libraryFolder + "/" + item.file;
    // path always holds a '/', so this is its parent: file "a/b.jpg" creates the folder's
    // subdirectory "a" before the write.
    const auto slash = path.rfind('/');
    if (auto e = FileManager::createDirectory(path.substr(0, slash))) return fail(*e);
    if (auto e = FileManager::writeFileAtomically(path, content)) return fail(*e);

    // The content file is written outside the lock; only the manifest's read-modify-write is
    // serialized.
    std::lock_guard lock(mutex_);  // one manifest writer at a time
    // An unreadable manifest is started afresh with only this item.
    auto manifest = readManifest(*libraryFolder).value_or(Json::array());
    Json kept = Json::array();
    for (auto& entry : manifest)
        if (!entry.is_object() || entry.value("id", Json()) != item.identifier) kept.push_back(std::move(entry));
    kept.push_back(itemToJson(item));
    if (auto e = FileManager::writeFileAtomically(*libraryFolder + "/" + kManifestName, kept.dump(2))) return fail(*e);
    return PhotoLibrary::urlForItem(item);
}

}  // namespace platform
