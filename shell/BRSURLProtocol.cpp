#include "shell/BRSURLProtocol.h"

#include "platform/core/Format.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/core/UniformType.h"

namespace {

constexpr std::string_view kAssetsLibraryPrefix = "assets-library://";

bool isAssetsLibraryUrl(const platform::UrlRequest& request) {
    return request.url && request.url->absoluteString().starts_with(kAssetsLibraryPrefix);
}

}  // namespace

bool BRSURLProtocol::canInitWithRequest(const platform::UrlRequest& request) { return isAssetsLibraryUrl(request); }

void BRSURLProtocol::startLoading() {
    if (!isAssetsLibraryUrl(request())) {
        const std::string message = platform::format(
            "Access not allowed to URL: %@", request().url ? std::optional(request().url->absoluteString()) : std::nullopt);
        sendResponseWithResponseCode(401, platform::Bytes(message.begin(), message.end()), std::nullopt);
        return;
    }
    // The answer comes on the photo library's thread; the handler stays alive until then.
    auto self = std::static_pointer_cast<BRSURLProtocol>(shared_from_this());
    platform::PhotoLibrary().assetForUrl(
        *request().url,
        [self](std::shared_ptr<const platform::Asset> asset) {
            if (!asset) {
                self->sendResponseWithResponseCode(404, std::nullopt, std::nullopt);
                return;
            }
            const auto representation = asset->defaultRepresentation();
            auto mimeType = platform::preferredMimeTypeForUniformType(representation->uniformTypeIdentifier());
            platform::Bytes bytes(static_cast<std::size_t>(representation->size()));
            bytes.resize(representation->getBytes(bytes.data(), 0, bytes.size()));
            self->sendResponseWithResponseCode(200, std::move(bytes), std::move(mimeType));
        },
        [self](const platform::Error&) { self->sendResponseWithResponseCode(401, std::nullopt, std::nullopt); });
}

void BRSURLProtocol::sendResponseWithResponseCode(int statusCode, std::optional<platform::Bytes> data,
                                                  std::optional<std::string> mimeType) {
    if (!client()) return;
    platform::HttpHeaders headers{{"Content-Type", mimeType.value_or("text/plain")}};
    const platform::HttpUrlResponse response(request().url, statusCode, "HTTP/1.1", std::move(headers));
    auto& receiver = *client();
    receiver.didReceiveResponse(*this, response, platform::UrlCacheStoragePolicy::NotAllowed);
    if (data) receiver.didLoadData(*this, std::move(*data));
    receiver.didFinishLoading(*this);
}
