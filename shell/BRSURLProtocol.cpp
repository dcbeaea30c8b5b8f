/*
 * Serves photo-library item URLs to the URL-loading system. startLoading() checks the URL again
 * and answers 401 at once for any other URL. Otherwise it asks the photo library for the item and
 * answers later, from the library's callback. sendItem() streams the item's bytes, and
 * stopLoading() can cut that stream short between chunks. sendResponseWithResponseCode() sends a
 * whole short answer through sendResponse(), which builds the status and Content-Type header that
 * both paths use.
 */
#include "shell/BRSURLProtocol.h"

#include <algorithm>

#include "platform/core/Format.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/core/UniformType.h"

namespace {

// 1 << 20 is 1,048,576 bytes, so an item of 2.5 MiB goes out as 1 MiB, 1 MiB, then 0.5 MiB.
constexpr std::size_t kChunkSize = 1 << 20;

// Whether the request's URL text begins with "<photo library scheme>://".
bool isAssetsLibraryUrl(const platform::UrlRequest& request) {
    if (!request.url) return false;
    std::string_view text = request.url->absoluteString();
    // The prefix test alone would also pass "scheme:x" or a longer scheme that begins with the
    // same text, so "://" must follow directly.
    if (!text.starts_with(platform::kPhotoLibraryScheme)) return false;
    text.remove_prefix(platform::kPhotoLibraryScheme.size());
    return text.starts_with("://");
}

}  // namespace

bool BRSURLProtocol::canInitWithRequest(const platform::UrlRequest& request) { return isAssetsLibraryUrl(request); }

void BRSURLProtocol::startLoading() {
    if (!isAssetsLibraryUrl(request())) {
        const std::string message = platform::format(
            "Access not allowed to URL: %@", request().url ? std::optional(request().url->absoluteString()) : std::nullopt);
        // The refusal text becomes the body, so its Content-Type falls back to "text/plain".
        sendResponseWithResponseCode(401, platform::Bytes(message.begin(), message.end()), std::nullopt);
        return;
    }
    // The answer comes on the photo library's thread; the handler stays alive until then.
    auto self = std::static_pointer_cast<BRSURLProtocol>(shared_from_this());
    // Both callbacks capture self, so the handler is kept alive even if the loader drops it before
    // the library answers.
    platform::PhotoLibrary().assetForUrl(
        *request().url,
        [self](std::shared_ptr<const platform::Asset> asset) {
            // A null item means no item has this URL, which gives 404 with no body.
            if (!asset) {
                self->sendResponseWithResponseCode(404, std::nullopt, std::nullopt);
                return;
            }
            self->sendItem(*asset->defaultRepresentation());
        },
        [self](const platform::Error&) { self->sendResponseWithResponseCode(401, std::nullopt, std::nullopt); });
}

void BRSURLProtocol::sendItem(const platform::AssetRepresentation& representation) {
    // Without a client nothing is sent, not even the status line.
    if (!client()) return;
    sendResponse(200, platform::preferredMimeTypeForUniformType(representation.uniformTypeIdentifier()));
    auto& receiver = *client();
    for (std::uint64_t offset = 0; offset < representation.size();) {
        if (stopped_) return;
        // This asks for the remaining size when under 1 MiB: with a size of 3,000,000 and an
        // offset of 2,097,152 it asks for 902,848 bytes.
        platform::Bytes chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, representation.size() - offset)));
        platform::Error error{};
        const std::size_t read = representation.getBytes(chunk.data(), offset, chunk.size(), &error);
        // A read of zero bytes with an error domain fails the load and never calls
        // didFinishLoading; with no domain, the bytes already sent stand as the whole item.
        if (read == 0) {
            if (!error.domain.empty()) {
                receiver.didFailWithError(*this, error);
                return;
            }
            break;  // the file ended early: what it held was sent
        }
        // The chunk is trimmed to what was read, so a short read never sends trailing zero bytes.
        chunk.resize(read);
        offset += read;
        receiver.didLoadData(*this, std::move(chunk));
    }
    // A stop during the last chunk suppresses the finish as well.
    if (!stopped_) receiver.didFinishLoading(*this);
}

void BRSURLProtocol::sendResponse(int statusCode, std::optional<std::string> mimeType) {
    platform::HttpHeaders headers{{"Content-Type", mimeType.value_or("text/plain")}};
    const platform::HttpUrlResponse response(request().url, statusCode, "HTTP/1.1", std::move(headers));
    // client() is dereferenced without a check here; both callers return early when it is null.
    client()->didReceiveResponse(*this, response, platform::UrlCacheStoragePolicy::NotAllowed);
}

void BRSURLProtocol::sendResponseWithResponseCode(int statusCode, std::optional<platform::Bytes> data,
                                                  std::optional<std::string> mimeType) {
    if (!client()) return;
    sendResponse(statusCode, std::move(mimeType));
    auto& receiver = *client();
    if (data) receiver.didLoadData(*this, std::move(*data));
    // The finish is sent even when there is no data, which closes bodyless 404 and 401 answers.
    receiver.didFinishLoading(*this);
}
