#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"

namespace platform {

// Errors of the URL-loading system.
inline constexpr const char* kUrlLoadingErrorDomain = "NSURLErrorDomain";
inline constexpr long kUrlLoadingErrorCancelled = -999;
inline constexpr long kUrlLoadingErrorTimedOut = -1001;
inline constexpr long kUrlLoadingErrorUnsupportedUrl = -1002;

// The response to an HTTP-style load: status code, HTTP version and header fields.
class HttpUrlResponse {
public:
    HttpUrlResponse(std::optional<Url> url, int statusCode, std::string httpVersion, HttpHeaders headerFields);

    const std::optional<Url>& url() const { return url_; }
    int statusCode() const { return statusCode_; }
    const std::string& httpVersion() const { return httpVersion_; }
    const HttpHeaders& allHeaderFields() const { return headerFields_; }
    // The value of a header field (name compared without regard to case), nullopt when absent.
    std::optional<std::string> valueForHttpHeaderField(std::string_view name) const;
    // "Content-Type" without its parameters, nullopt when absent.
    std::optional<std::string> mimeType() const;

private:
    std::optional<Url> url_;
    int statusCode_;
    std::string httpVersion_;
    HttpHeaders headerFields_;
};

// Whether a response may be stored in a cache.
enum class UrlCacheStoragePolicy { Allowed, AllowedInMemoryOnly, NotAllowed };

class UrlProtocol;

// Receives what a protocol handler loads. A handler calls, in this order: didReceiveResponse once,
// didLoadData zero or more times, then didFinishLoading; or didFailWithError instead. Any thread.
class UrlProtocolClient {
public:
    virtual ~UrlProtocolClient() = default;
    virtual void didReceiveResponse(UrlProtocol& protocol, const HttpUrlResponse& response,
                                    UrlCacheStoragePolicy policy) = 0;
    // The buffer is handed over (moved), never copied on the way.
    virtual void didLoadData(UrlProtocol& protocol, Bytes data) = 0;
    virtual void didFinishLoading(UrlProtocol& protocol) = 0;
    virtual void didFailWithError(UrlProtocol& protocol, const Error& error) = 0;
};

// A handler of the URL-loading system: one instance serves one request and answers its client.
// Subclasses also provide the class operations as static members (see UrlProtocolClass::of):
//   static bool canInitWithRequest(const UrlRequest&);
//   static UrlRequest canonicalRequestForRequest(const UrlRequest&);       (default below)
//   static bool requestIsCacheEquivalent(const UrlRequest&, const UrlRequest&);  (default below)
class UrlProtocol : public std::enable_shared_from_this<UrlProtocol> {
public:
    UrlProtocol(UrlRequest request, std::shared_ptr<UrlProtocolClient> client)
        : request_(std::move(request)), client_(std::move(client)) {}
    virtual ~UrlProtocol() = default;

    const UrlRequest& request() const { return request_; }
    const std::shared_ptr<UrlProtocolClient>& client() const { return client_; }

    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;

    static UrlRequest canonicalRequestForRequest(const UrlRequest& request) { return request; }
    // Two requests for the same URL text.
    static bool requestIsCacheEquivalent(const UrlRequest& a, const UrlRequest& b);

private:
    UrlRequest request_;
    std::shared_ptr<UrlProtocolClient> client_;
};

// A registered handler class: its class operations and a factory of instances.
struct UrlProtocolClass {
    using Factory = std::function<std::shared_ptr<UrlProtocol>(const UrlRequest&, std::shared_ptr<UrlProtocolClient>)>;

    std::string name;
    std::function<bool(const UrlRequest&)> canInitWithRequest;
    std::function<UrlRequest(const UrlRequest&)> canonicalRequestForRequest;
    std::function<bool(const UrlRequest&, const UrlRequest&)> requestIsCacheEquivalent;
    Factory make;

    // The class of P, a UrlProtocol subclass constructible from (UrlRequest, client).
    template <typename P>
    static UrlProtocolClass of(std::string name) {
        return UrlProtocolClass{
            std::move(name),
            [](const UrlRequest& request) { return P::canInitWithRequest(request); },
            [](const UrlRequest& request) { return P::canonicalRequestForRequest(request); },
            [](const UrlRequest& a, const UrlRequest& b) { return P::requestIsCacheEquivalent(a, b); },
            [](const UrlRequest& request, std::shared_ptr<UrlProtocolClient> client) -> std::shared_ptr<UrlProtocol> {
                return std::make_shared<P>(request, std::move(client));
            }};
    }
};

// Everything a whole load delivered.
struct UrlLoadResult {
    std::optional<HttpUrlResponse> response;
    UrlCacheStoragePolicy cachePolicy = UrlCacheStoragePolicy::Allowed;
    Bytes data;                  // the pieces of didLoadData joined
    bool finished = false;       // didFinishLoading arrived
    std::optional<Error> error;  // the failure, the time-out, or no handler for the request
};

// The process's URL loading. Handler classes are registered process-wide (forgotten by
// resetProcessState) and asked most recent first. Loads run on the URL-loading system's own
// thread: a handler's startLoading and stopLoading are called there, and its client may be
// answered from any thread. Thread-safe.
class UrlLoading {
public:
    // Registering a class under a name that is registered already replaces it.
    static void registerProtocolClass(UrlProtocolClass protocolClass);
    template <typename P>
    static void registerProtocolClass(std::string name) {
        registerProtocolClass(UrlProtocolClass::of<P>(std::move(name)));
    }
    static void unregisterProtocolClass(const std::string& name);

    // The most recently registered class that takes the request.
    static std::optional<UrlProtocolClass> protocolClassForRequest(const UrlRequest& request);

    // Whether the URL-loading system can handle the request: the built-in schemes http, https,
    // file and data (any case), and whatever a registered handler takes.
    static bool canHandleRequest(const UrlRequest& request);

    // Starts loading the canonical form of the request with the registered handler that takes it
    // (its startLoading runs on the loading thread) and returns the handler. The client receives the
    // handler's calls until it has finished or failed, or until stopLoad; the loading system keeps
    // the handler alive meanwhile. nullptr, and nothing reaches the client, when no handler takes it.
    static std::shared_ptr<UrlProtocol> startLoad(const UrlRequest& request, std::shared_ptr<UrlProtocolClient> client);
    // Calls the handler's stopLoading on the loading thread; nothing more reaches its client.
    static void stopLoad(const std::shared_ptr<UrlProtocol>& protocol);

    // A whole load through a registered handler, waited for on the calling thread for at most the
    // timeout (real time). Never call it on the loading thread.
    static UrlLoadResult loadSynchronously(const UrlRequest& request, Duration timeout);
};

}  // namespace platform
