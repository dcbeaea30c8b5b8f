#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/UrlLoading.h"
#include "platform/photos/AssetRepresentation.h"

// Serves "assets-library://" URLs (photo-library items) through the URL-loading system, so that a
// native load can show a photo-library item by its URL. The shell does not register it; register
// it with platform::UrlLoading::registerProtocolClass<BRSURLProtocol>("BRSURLProtocol") to use it.
class BRSURLProtocol : public platform::UrlProtocol {
public:
    using UrlProtocol::UrlProtocol;

    static bool canInitWithRequest(const platform::UrlRequest& request);
    static platform::UrlRequest canonicalRequestForRequest(const platform::UrlRequest& request) { return request; }
    static bool requestIsCacheEquivalent(const platform::UrlRequest&, const platform::UrlRequest&) { return false; }

    // 200 with the item's bytes (read and handed on in chunks of at most 1 MiB, so an item of any
    // size takes bounded memory; a read error fails the load) and MIME type, 404 when no item has
    // the URL, 401 when the library fails (access denied) and for any other URL.
    void startLoading() override;
    // No more data after this.
    void stopLoading() override { stopped_ = true; }

    // One whole response: the status, "HTTP/1.1", "Content-Type" (default "text/plain"), then the
    // data when there is any, then the end of loading. Nothing is cached.
    void sendResponseWithResponseCode(int statusCode, std::optional<platform::Bytes> data,
                                      std::optional<std::string> mimeType);

private:
    void sendResponse(int statusCode, std::optional<std::string> mimeType);
    void sendItem(const platform::AssetRepresentation& representation);

    std::atomic<bool> stopped_{false};
};
