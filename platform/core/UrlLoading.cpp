/*
 * Picks a registered protocol class for a request and runs its handler on one serial queue.
 * Classes live in a process-wide registry that is searched newest first. startLoad wraps the
 * caller's client in a LoadTracker, builds the handler through the class's make, and queues
 * startLoading. stopLoad ends the tracker so nothing more reaches the client, then queues
 * stopLoading after the start. loadSynchronously drives the same path with a collecting client and
 * waits for the end or a timeout.
 */
#include "platform/core/UrlLoading.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/core/Process.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<UrlProtocolClass> classes;  // in registration order
};

Registry& registry() {
    static Registry* instance = [] {
        auto* made = new Registry;  // never destroyed: loads may still ask while the process exits
        // On a process reset all registered classes are dropped; the registry object itself stays.
        registerProcessReset([made] {
            std::lock_guard lock(made->mutex);
            made->classes.clear();
        });
        return made;
    }();
    return *instance;
}

SerialQueue& loadingQueue() {
    // Every startLoading and stopLoading runs here, one at a time and in the order queued, so a
    // stop never overtakes its start.
    static SerialQueue queue("url-loading");
    return queue;
}

// Stands between a handler and the caller's client: keeps the handler alive until its load ends
// and passes nothing on after the end or after a stop.
class LoadTracker final : public UrlProtocolClient {
public:
    explicit LoadTracker(std::shared_ptr<UrlProtocolClient> client) : client_(std::move(client)) {}

    // The handler is not taken once the load has ended, so a load that ended during make is not
    // kept alive again.
    void hold(std::shared_ptr<UrlProtocol> protocol) {
        std::lock_guard lock(mutex_);
        if (!ended_) protocol_ = std::move(protocol);
    }
    // Ends the load: nothing more is passed on.
    void end() { endKeeping(); }
    bool isActive() const {
        std::lock_guard lock(mutex_);
        return !ended_;
    }

    void didReceiveResponse(UrlProtocol& protocol, const HttpUrlResponse& response,
                            UrlCacheStoragePolicy policy) override {
        if (isActive()) client_->didReceiveResponse(protocol, response, policy);
    }
    void didLoadData(UrlProtocol& protocol, Bytes data) override {
        if (isActive()) client_->didLoadData(protocol, std::move(data));
    }
    void didFinishLoading(UrlProtocol& protocol) override {
        // Only the first end reaches the client; a finish after a failure or a stop is swallowed.
        auto [wasActive, keep] = endKeeping();
        if (wasActive) client_->didFinishLoading(protocol);
    }  // the handler may go only after its last call has returned
    void didFailWithError(UrlProtocol& protocol, const Error& error) override {
        auto [wasActive, keep] = endKeeping();
        if (wasActive) client_->didFailWithError(protocol, error);
    }

private:
    // Marks the end and hands the held handler to the caller, so its last reference is released
    // outside the lock.
    std::pair<bool, std::shared_ptr<UrlProtocol>> endKeeping() {
        std::lock_guard lock(mutex_);
        const bool wasActive = !ended_;
        ended_ = true;
        return {wasActive, std::move(protocol_)};
    }

    mutable std::mutex mutex_;
    std::shared_ptr<UrlProtocolClient> client_;
    std::shared_ptr<UrlProtocol> protocol_;
    bool ended_ = false;
};

}  // namespace

HttpUrlResponse::HttpUrlResponse(std::optional<Url> url, int statusCode, std::string httpVersion,
                                 HttpHeaders headerFields)
    : url_(std::move(url)),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headerFields_(std::move(headerFields)) {}

std::optional<std::string> HttpUrlResponse::valueForHttpHeaderField(std::string_view name) const {
    const auto it = headerFields_.find(name);
    if (it == headerFields_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> HttpUrlResponse::mimeType() const {
    auto value = valueForHttpHeaderField("Content-Type");
    if (!value) return std::nullopt;
    // Parameters after ";" and trailing blanks are removed: "text/html; charset=utf-8" gives
    // "text/html".
    std::string type = value->substr(0, value->find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    return type;
}

bool UrlProtocol::requestIsCacheEquivalent(const UrlRequest& a, const UrlRequest& b) {
    // Requests without a URL are never equivalent, not even to themselves.
    return a.url && b.url && a.url->absoluteString() == b.url->absoluteString();
}

void UrlLoading::registerProtocolClass(UrlProtocolClass protocolClass) {
    // A class that lacks either callback is ignored without notice.
    if (!protocolClass.canInitWithRequest || !protocolClass.make) return;
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    // A class with the same name is replaced, and the new entry goes to the back, where lookup
    // starts. Registering again therefore raises a class's priority.
    std::erase_if(reg.classes, [&](const UrlProtocolClass& c) { return c.name == protocolClass.name; });
    reg.classes.push_back(std::move(protocolClass));
}

void UrlLoading::unregisterProtocolClass(const std::string& name) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    std::erase_if(reg.classes, [&](const UrlProtocolClass& c) { return c.name == name; });
}

std::optional<UrlProtocolClass> UrlLoading::protocolClassForRequest(const UrlRequest& request) {
    std::vector<UrlProtocolClass> classes;
    {
        // A copy: a handler's class operation may register or unregister while it answers.
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        classes = reg.classes;
    }
    // Newest first: the last registered class that accepts the request wins.
    for (auto it = classes.rbegin(); it != classes.rend(); ++it)
        if (it->canInitWithRequest(request)) return std::move(*it);
    return std::nullopt;
}

bool UrlLoading::canHandleRequest(const UrlRequest& request) {
    if (!request.url) return false;
    const std::string scheme = toLower(request.url->scheme().value_or(""));
    // These four schemes answer true without consulting the registry. Any other scheme needs a
    // registered class that accepts the request.
    if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "data") return true;
    return protocolClassForRequest(request).has_value();
}

std::shared_ptr<UrlProtocol> UrlLoading::startLoad(const UrlRequest& request,
                                                   std::shared_ptr<UrlProtocolClient> client) {
    if (!client) return nullptr;
    auto protocolClass = protocolClassForRequest(request);
    if (!protocolClass) return nullptr;
    // The handler gets the class's canonical form of the request when the class offers one.
    const UrlRequest canonical =
        protocolClass->canonicalRequestForRequest ? protocolClass->canonicalRequestForRequest(request) : request;
    auto tracker = std::make_shared<LoadTracker>(std::move(client));
    auto protocol = protocolClass->make(canonical, tracker);
    if (!protocol) return nullptr;
    // The tracker keeps the handler alive until its load ends, even if the caller drops the
    // returned pointer.
    tracker->hold(protocol);
    loadingQueue().async([protocol, tracker] {
        // A stopLoad that ran before this job has already ended the tracker, so startLoading is
        // skipped.
        if (tracker->isActive()) protocol->startLoading();
    });
    return protocol;
}

void UrlLoading::stopLoad(const std::shared_ptr<UrlProtocol>& protocol) {
    if (!protocol) return;
    // Ending the tracker first cuts off callbacks at once, before the queued stopLoading runs.
    if (auto tracker = std::dynamic_pointer_cast<LoadTracker>(protocol->client())) tracker->end();
    loadingQueue().async([protocol] { protocol->stopLoading(); });
}

UrlLoadResult UrlLoading::loadSynchronously(const UrlRequest& request, Duration timeout) {
    struct Collector final : UrlProtocolClient {
        std::mutex mutex;
        std::condition_variable changed;
        UrlLoadResult result;
        bool done = false;

        void didReceiveResponse(UrlProtocol&, const HttpUrlResponse& response, UrlCacheStoragePolicy policy) override {
            std::lock_guard lock(mutex);
            result.response = response;
            result.cachePolicy = policy;
        }
        void didLoadData(UrlProtocol&, Bytes data) override {
            std::lock_guard lock(mutex);
            // Chunks are appended in arrival order; the first one is moved in without copying.
            if (result.data.empty()) result.data = std::move(data);
            else result.data.insert(result.data.end(), data.begin(), data.end());
        }
        void didFinishLoading(UrlProtocol&) override { finish(std::nullopt); }
        void didFailWithError(UrlProtocol&, const Error& error) override { finish(error); }
        void finish(std::optional<Error> error) {
            {
                std::lock_guard lock(mutex);
                // finished is true only when there is no error.
                result.finished = !error;
                result.error = std::move(error);
                done = true;
            }
            changed.notify_all();
        }
    };

    // The collector is shared with the tracker, so it outlives this call for as long as the load
    // holds it.
    auto collector = std::make_shared<Collector>();
    auto protocol = startLoad(request, collector);
    if (!protocol) {
        UrlLoadResult result;
        result.error = Error{kUrlLoadingErrorDomain, kUrlLoadingErrorUnsupportedUrl, "unsupported URL"};
        return result;
    }
    std::unique_lock lock(collector->mutex);
    // Waiting releases the collector's mutex, so callbacks can record into result meanwhile.
    if (!collector->changed.wait_for(lock, timeout, [&] { return collector->done; })) {
        // The lock is released while stopping, so callbacks are not blocked behind this thread.
        lock.unlock();
        stopLoad(protocol);
        lock.lock();
        if (collector->done) return std::move(collector->result);  // it ended just in time
        // The stop also ended the tracker, so no later finish can overwrite this error.
        collector->result.error = Error{kUrlLoadingErrorDomain, kUrlLoadingErrorTimedOut, "The request timed out."};
        collector->result.finished = false;
    }
    return std::move(collector->result);
}

}  // namespace platform
