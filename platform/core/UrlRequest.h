#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"
#include "platform/core/Url.h"

namespace platform {

// Orders header names without regard to ASCII case, so "Content-Type" and "content-type" are one key.
struct HeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using HttpHeaders = std::map<std::string, std::string, HeaderNameLess>;

// A URL load request. A plain value; where a request's identity matters (a web view's current
// request) hold it in a shared_ptr.
struct UrlRequest {
    // The protocol's default cache policy.
    static constexpr int kUseProtocolCachePolicy = 0;
    static constexpr double kDefaultTimeoutInterval = 60.0;

    UrlRequest() = default;
    explicit UrlRequest(std::optional<Url> address, int policy = kUseProtocolCachePolicy,
                        double timeout = kDefaultTimeoutInterval)
        : url(std::move(address)), cachePolicy(policy), timeoutInterval(timeout) {}

    // The value of a header field (name compared without regard to case), nullopt when unset.
    std::optional<std::string> valueForHttpHeaderField(std::string_view name) const;
    // Sets or, with nullopt, removes a header field; a set replaces an earlier value of any case.
    void setValueForHttpHeaderField(std::optional<std::string> value, std::string_view name);

    std::optional<Url> url;
    int cachePolicy = kUseProtocolCachePolicy;
    double timeoutInterval = kDefaultTimeoutInterval;
    std::string httpMethod = "GET";
    HttpHeaders headers;
    std::optional<Url> mainDocumentUrl;
    Bytes body;
};

}  // namespace platform
