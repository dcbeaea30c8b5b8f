/*
 * Serves loads of brsfile URLs by reading the whole item through its file system and answering
 * like an HTTP server. A found item gets status 200 with its bytes and content type, and anything
 * else gets 404 with no body. Both answers forbid caching. The answer closure holds only a weak
 * reference, so a protocol object dropped before the read ends gets nothing.
 */
#include "Plugins/brisel-plugin-file/BRSFilesystemURLProtocol.h"

#include "Plugins/brisel-plugin-file/BRSFile.h"
#include "Plugins/brisel-plugin-file/BRSFilesystemURL.h"

bool BRSFilesystemURLProtocol::canInitWithRequest(const platform::UrlRequest& request) {
    // Only the scheme is checked here; a URL that names no known file system is answered later
    // with 404.
    return request.url && request.url->scheme() == BRSFilesystemURL::kScheme;
}

bool BRSFilesystemURLProtocol::requestIsCacheEquivalent(const platform::UrlRequest& a, const platform::UrlRequest& b) {
    // A request with no URL is never cache-equivalent, not even to itself.
    return a.url && b.url && a.url->resourceSpecifier() == b.url->resourceSpecifier();
}

void BRSFilesystemURLProtocol::startLoading() {
    std::weak_ptr<UrlProtocol> weakSelf = weak_from_this();
    auto answer = [weakSelf](std::optional<platform::Bytes> data, std::optional<std::string> mimeType,
                             std::int32_t error) {
        auto self = weakSelf.lock();
        // The answer is dropped without a word when the protocol object or its client is gone.
        if (!self || !self->client()) return;
        platform::HttpHeaders headers{{"Cache-Control", "no-cache"}};
        // Error 0 without data still counts as not found.
        const bool found = error == 0 && data;
        if (found) headers.emplace("Content-Type", mimeType.value_or("*/*"));
        const platform::HttpUrlResponse response(self->request().url, found ? 200 : 404, "HTTP/1.1",
                                                 std::move(headers));
        auto& client = *self->client();
        client.didReceiveResponse(*self, response, platform::UrlCacheStoragePolicy::NotAllowed);
        // Data is sent only for a 200 answer, between the response and the finish.
        if (found) client.didLoadData(*self, std::move(*data));
        client.didFinishLoading(*self);
    };

    // A request with no URL still gets a record, made from empty text, so the lookup below still
    // runs.
    const auto url = request().url ? BRSFilesystemURL::fileSystemURLWithURL(*request().url)
                                   : BRSFilesystemURL::fileSystemURLWithString("");
    auto plugin = BRSFile::sharedInstance();
    auto fileSystem = plugin ? plugin->filesystemForURL(url) : nullptr;
    // Without the plugin or a matching file system, the answer is given at once, before this
    // method returns.
    if (!fileSystem) return answer(std::nullopt, std::nullopt, BRSFileErrorNotFound);
    // An end of -1 reads from the start to the end of the item.
    fileSystem->readFileAtURL(url, 0, -1, std::move(answer));
}
