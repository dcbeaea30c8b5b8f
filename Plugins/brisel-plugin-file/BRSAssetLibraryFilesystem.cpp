/*
 * Presents the device's photo library as a read-only file system. Reads and metadata requests turn
 * the page's local URL into the photo library's own URL, look the item up asynchronously, and
 * answer through the caller's callback from inside the library's result or error handlers. Entries
 * are built from the full path alone, with no lookup, and carry a nativeURL in the photo library's
 * scheme. Every other operation answers at once with a fixed refusal, and the status or error code
 * differs by operation.
 */
#include "Plugins/brisel-plugin-file/BRSAssetLibraryFilesystem.h"

#include <algorithm>
#include <chrono>

#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/UniformType.h"
#include "platform/photos/PhotoLibrary.h"

using platform::Json;

namespace {

// The length of "brsfile://localhost/assets-library", the local form's prefix.
constexpr std::size_t kLocalPrefixLength = BRSFilesystemURL::kScheme.size() + std::string_view("://").size() +
                                           BRSFilesystemURL::kHost.size() + 1 + platform::kPhotoLibraryScheme.size();

// The refusal used by operations that have no meaning for photo library items: a malformed-URL
// status carrying the sentence as its message text.
BRSPluginResult::Ptr unsupported(const char* sentence) {
    return BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusMalformedUrl, sentence);
}

}  // namespace

std::optional<platform::Url> BRSAssetLibraryFilesystem::assetLibraryURLForLocalURL(const BRSFilesystemURL& url) {
    if (!url.url()) return std::nullopt;
    if (url.url()->scheme() != BRSFilesystemURL::kScheme) return url.url();
    const std::string& text = url.url()->absoluteString();
    // Text shorter than the prefix names no item. This test also keeps substr from throwing when
    // the start position is past the end.
    if (text.size() < kLocalPrefixLength) return std::nullopt;
    return platform::Url::parse(std::string(platform::kPhotoLibraryScheme) + ":/" + text.substr(kLocalPrefixLength));
}

std::optional<std::string> BRSAssetLibraryFilesystem::getMimeTypeFromPath(const std::optional<std::string>& path) {
    return BRSLocalFilesystem::getMimeTypeFromPath(path);
}

Json BRSAssetLibraryFilesystem::makeEntryForPath(const std::string& fullPath, bool isDirectory) {
    Json entry = entryRecord(fullPath, lastPathComponent(fullPath), isDirectory);
    if (auto text = transformedUrlText(platform::Url::parse(std::string(platform::kPhotoLibraryScheme) + ":/" + fullPath))) entry["nativeURL"] = *text;
    return entry;
}

std::optional<Json> BRSAssetLibraryFilesystem::makeEntryForLocalURL(const BRSFilesystemURL& url) {
    // Every photo library item is given as a file. A URL without a full path gives an entry for
    // the empty path, so the optional here is always filled.
    return makeEntryForPath(url.fullPath().value_or(""), false);
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::entryForLocalURI(const BRSFilesystemURL& url) {
    // Dereferencing the optional is sound here, because makeEntryForLocalURL above always returns
    // a value.
    return BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK, *makeEntryForLocalURL(url));
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::getFileForURL(const BRSFilesystemURL&, const Json&, const Json&) {
    return unsupported("getFile not supported for assets-library URLs.");
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::getParentForURL(const BRSFilesystemURL&) {
    return ioError(BRSFileErrorNotReadable);
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::setMetadataForURL(const BRSFilesystemURL&, const Json&) {
    return BRSPluginResult::resultWithStatus(BRSCommandStatusError);
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::removeFileAtURL(const BRSFilesystemURL&) {
    return ioError(BRSFileErrorInvalidModification);
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::recursiveRemoveFileAtURL(const BRSFilesystemURL&) {
    return unsupported("removeRecursively not supported for assets-library URLs.");
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::readEntriesAtURL(const BRSFilesystemURL&) {
    return unsupported("readEntries not supported for assets-library URLs.");
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::truncateFileAtURL(const BRSFilesystemURL&, std::uint64_t) {
    return ioError(BRSFileErrorNoModificationAllowed);
}

BRSPluginResult::Ptr BRSAssetLibraryFilesystem::writeToFileAtURL(const BRSFilesystemURL&, std::span<const std::uint8_t>,
                                                                 std::uint64_t) {
    return ioError(BRSFileErrorNoModificationAllowed);
}

void BRSAssetLibraryFilesystem::copyFileToURL(const BRSFilesystemURL&, const std::string&,
                                              const std::shared_ptr<BRSFileSystem>&, const BRSFilesystemURL&, bool,
                                              ResultCallback callback) {
    // This method is called on the destination file system, so anything copied or moved into the
    // photo library is refused. The answer is given at once, on the calling thread.
    callback(ioError(BRSFileErrorInvalidModification));
}

// Runs in two stages. The URL is mapped first, and a URL that cannot be mapped is answered at
// once. Otherwise the answer comes later, from the photo library's handlers, so the callback and
// the slice bounds are captured by value.
void BRSAssetLibraryFilesystem::readFileAtURL(const BRSFilesystemURL& url, std::int64_t start, std::int64_t end,
                                              ReadCallback callback) {
    const auto assetUrl = assetLibraryURLForLocalURL(url);
    if (!assetUrl) return callback(std::nullopt, std::nullopt, BRSFileErrorNotFound);
    platform::PhotoLibrary().assetForUrl(
        *assetUrl,
        [callback, start, end](std::shared_ptr<const platform::Asset> asset) {
            // A lookup that succeeds but finds no asset is answered as not found, the same as a
            // URL that cannot be mapped.
            if (!asset) return callback(std::nullopt, std::nullopt, BRSFileErrorNotFound);
            const auto representation = asset->defaultRepresentation();
            // The MIME type here comes from the representation's uniform type.
            // getFileMetadataForURL instead derives it from the file name's extension, so the two
            // can differ for the same item.
            auto mimeType = platform::preferredMimeTypeForUniformType(representation->uniformTypeIdentifier());
            const std::uint64_t size = representation->size();
            // A negative start reads from the beginning. The length is then capped at what remains
            // past the offset. For example, with size 100, start 90 and end 0, the end is not
            // above the start, so length starts at 100 and is capped to 10, giving bytes 90 to 99.
            // A start of 120 gives length 0 and an empty, successful read.
            const std::uint64_t offset = start > 0 ? static_cast<std::uint64_t>(start) : 0;
            std::uint64_t length = end > start ? sliceLength(start, end) : size;
            length = std::min(length, offset < size ? size - offset : 0);
            std::optional<platform::Bytes> data;
            try {
                // The buffer is allocated at the full slice length before reading. A slice too
                // large to allocate throws, and the catch below turns that into a failed read.
                data.emplace(static_cast<std::size_t>(length));
                platform::Error error;
                const auto got = representation->getBytes(data->data(), offset, data->size(), &error);
                // Reading nothing into a non-empty buffer counts as failure. A short read keeps
                // only the bytes that arrived. A zero-length slice stays an empty success.
                if (got == 0 && !data->empty()) data.reset();
                else data->resize(got);
            } catch (const std::exception&) {  // no memory for the slice
                data.reset();
            }
            // Every failure of the read is reported as not found. The MIME type is still passed
            // along with the failure.
            const std::int32_t error = data ? 0 : BRSFileErrorNotFound;
            callback(std::move(data), std::move(mimeType), error);
        },
        [callback](const platform::Error& error) {
            platform::log(platform::format("Error: %@", error.description));
            // When the library refuses the lookup itself, the page gets a security error, and the
            // library's description only goes to the log.
            callback(std::nullopt, std::nullopt, BRSFileErrorSecurity);
        });
}

void BRSAssetLibraryFilesystem::getFileMetadataForURL(const BRSFilesystemURL& url, ResultCallback callback) {
    const auto assetUrl = assetLibraryURLForLocalURL(url);
    if (!assetUrl) return callback(ioError(BRSFileErrorNotFound));
    // The full path is copied out before the asynchronous lookup, because the URL is not kept
    // alive past this call.
    const std::string fullPath = url.fullPath().value_or("");
    platform::PhotoLibrary().assetForUrl(
        *assetUrl,
        [callback, fullPath](std::shared_ptr<const platform::Asset> asset) {
            if (!asset) return callback(ioError(BRSFileErrorNotFound));
            const auto representation = asset->defaultRepresentation();
            // The modification time is given in milliseconds since the epoch as a double. It is 0
            // when the asset has no date.
            double modified = 0;
            if (asset->date())
                modified = std::chrono::duration<double, std::milli>(asset->date()->time_since_epoch()).count();
            // The size and name come from the default representation. The type comes from the file
            // name's extension and is the empty string when no MIME type is known.
            Json metadata = {{"size", representation->size()},
                             {"fullPath", fullPath},
                             {"name", representation->filename()},
                             {"type", getMimeTypeFromPath(representation->filename()).value_or("")},
                             {"lastModifiedDate", modified}};
            callback(BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK, std::move(metadata)));
        },
        [callback](const platform::Error& error) {
            // Lookup failures reach the page as an I/O error status with the library's description
            // as the message, not as a file error code.
            callback(BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusIOError, error.description));
        });
}

// A URL already in the photo library scheme gives its own path. Any other URL gives its full path,
// and a URL with neither gives nothing.
std::optional<std::string> BRSAssetLibraryFilesystem::filesystemPathForURL(const BRSFilesystemURL& url) {
    std::string path;
    if (url.url() && url.url()->scheme() == platform::kPhotoLibraryScheme)
        path = url.url()->path();
    else if (url.fullPath())
        path = *url.fullPath();
    else
        return std::nullopt;
    // One trailing slash is dropped: "/asset/" becomes "/asset", and "/" becomes the empty string.
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}
