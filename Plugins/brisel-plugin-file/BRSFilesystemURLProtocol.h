#pragma once

#include "platform/core/UrlLoading.h"

// Serves "brsfile" URLs through the process's URL loading: the whole item as the body of a 200
// response with its MIME type, or an empty 404; never cached. The file systems are found through
// the running file plugin.
class BRSFilesystemURLProtocol : public platform::UrlProtocol {
public:
    static constexpr const char* kClassName = "BRSFilesystemURLProtocol";

    using UrlProtocol::UrlProtocol;

    // The scheme is "brsfile", case included.
    static bool canInitWithRequest(const platform::UrlRequest& request);
    static platform::UrlRequest canonicalRequestForRequest(const platform::UrlRequest& request) { return request; }
    // Everything after "brsfile:" is equal.
    static bool requestIsCacheEquivalent(const platform::UrlRequest& a, const platform::UrlRequest& b);

    void startLoading() override;
    void stopLoading() override {}
};
