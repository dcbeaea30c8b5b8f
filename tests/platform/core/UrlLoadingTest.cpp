#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Process.h"
#include "platform/core/UrlLoading.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

UrlRequest request(const std::string& text) { return UrlRequest(Url::parse(text)); }

// Answers "echo:" URLs with 200, its text as the body in two pieces, and records where it ran.
// "echo:silent" never answers.
class EchoProtocol : public UrlProtocol {
public:
    using UrlProtocol::UrlProtocol;
    static inline std::atomic<std::thread::id> startThread;
    static inline std::atomic<int> stops{0};

    static bool canInitWithRequest(const UrlRequest& r) { return r.url && r.url->scheme() == "echo"; }
    static UrlRequest canonicalRequestForRequest(const UrlRequest& r) {
        UrlRequest canonical = r;
        canonical.setValueForHttpHeaderField("yes", "X-Canonical");
        return canonical;
    }

    void startLoading() override {
        startThread = std::this_thread::get_id();
        if (request().url->absoluteString() == "echo:silent") return;
        const std::string text = request().url->absoluteString();
        HttpUrlResponse response(request().url, 200, "HTTP/1.1",
                                 {{"Content-Type", "text/plain; charset=utf-8"},
                                  {"X-Canonical", request().valueForHttpHeaderField("X-Canonical").value_or("no")}});
        client()->didReceiveResponse(*this, response, UrlCacheStoragePolicy::NotAllowed);
        client()->didLoadData(*this, Bytes(text.begin(), text.begin() + 3));
        client()->didLoadData(*this, Bytes(text.begin() + 3, text.end()));
        client()->didFinishLoading(*this);
        client()->didFinishLoading(*this);  // a second end is not passed on
    }
    void stopLoading() override { ++stops; }
};

// Takes "echo:" URLs too, to show the most recent registration wins.
class OtherEchoProtocol : public EchoProtocol {
public:
    using EchoProtocol::EchoProtocol;
    void startLoading() override {
        client()->didFailWithError(*this, Error{"Test", 7, "other"});
    }
};

// Takes "block:" URLs and holds the loading thread until the gate opens.
class BlockingProtocol : public UrlProtocol {
public:
    using UrlProtocol::UrlProtocol;
    static inline std::mutex gate;
    static bool canInitWithRequest(const UrlRequest& r) { return r.url && r.url->scheme() == "block"; }
    void startLoading() override {
        std::lock_guard wait(gate);
        client()->didFinishLoading(*this);
    }
    void stopLoading() override {}
};

class UrlLoadingTest : public ::testing::Test {
protected:
};

TEST_F(UrlLoadingTest, CanHandleBuiltInSchemesAndRegisteredHandlers) {
    for (const char* text : {"http://a/", "HTTPS://a/", "file:///x", "data:,hi"})
        EXPECT_TRUE(UrlLoading::canHandleRequest(request(text))) << text;
    EXPECT_FALSE(UrlLoading::canHandleRequest(request("echo:x")));
    EXPECT_FALSE(UrlLoading::canHandleRequest(UrlRequest()));

    UrlLoading::registerProtocolClass<EchoProtocol>("Echo");
    EXPECT_TRUE(UrlLoading::canHandleRequest(request("echo:x")));
    EXPECT_FALSE(UrlLoading::canHandleRequest(request("ECHO:x")));
    UrlLoading::unregisterProtocolClass("Echo");
    EXPECT_FALSE(UrlLoading::canHandleRequest(request("echo:x")));

    UrlLoading::registerProtocolClass<EchoProtocol>("Echo");
    resetProcessState();
    EXPECT_FALSE(UrlLoading::canHandleRequest(request("echo:x")));
}

TEST_F(UrlLoadingTest, LoadsTheCanonicalRequestOnTheLoadingThread) {
    UrlLoading::registerProtocolClass<EchoProtocol>("Echo");
    const UrlLoadResult result = UrlLoading::loadSynchronously(request("echo:hello"), 5s);
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.error);
    EXPECT_NE(EchoProtocol::startThread.load(), std::this_thread::get_id());
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->statusCode(), 200);
    EXPECT_EQ(result.response->httpVersion(), "HTTP/1.1");
    EXPECT_EQ(result.response->mimeType(), "text/plain");
    EXPECT_EQ(result.response->valueForHttpHeaderField("x-canonical"), "yes");
    EXPECT_EQ(result.cachePolicy, UrlCacheStoragePolicy::NotAllowed);
    EXPECT_EQ(std::string(result.data.begin(), result.data.end()), "echo:hello");

    // The most recent registration is asked first; registering a name again replaces it.
    UrlLoading::registerProtocolClass<OtherEchoProtocol>("Other");
    auto failed = UrlLoading::loadSynchronously(request("echo:hello"), 5s);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, 7);
    UrlLoading::registerProtocolClass<EchoProtocol>("Echo");
    EXPECT_TRUE(UrlLoading::loadSynchronously(request("echo:hello"), 5s).finished);
}

TEST_F(UrlLoadingTest, UnsupportedUrlsAndTimeOuts) {
    auto result = UrlLoading::loadSynchronously(request("echo:hello"), 5s);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, kUrlLoadingErrorUnsupportedUrl);

    UrlLoading::registerProtocolClass<EchoProtocol>("Echo");
    const int stopsBefore = EchoProtocol::stops;
    result = UrlLoading::loadSynchronously(request("echo:silent"), 50ms);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, kUrlLoadingErrorTimedOut);
    EXPECT_FALSE(result.finished);
    // The handler is told to stop, on the loading thread.
    UrlLoading::loadSynchronously(request("echo:x"), 5s);  // runs after the stop on the same thread
    EXPECT_EQ(EchoProtocol::stops, stopsBefore + 1);
}

TEST_F(UrlLoadingTest, NothingReachesTheClientAfterAStop) {
    struct Recorder : UrlProtocolClient {
        std::mutex mutex;
        std::vector<std::string> calls;
        void add(std::string call) {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        }
        void didReceiveResponse(UrlProtocol&, const HttpUrlResponse&, UrlCacheStoragePolicy) override { add("response"); }
        void didLoadData(UrlProtocol&, Bytes) override { add("data"); }
        void didFinishLoading(UrlProtocol&) override { add("finished"); }
        void didFailWithError(UrlProtocol&, const Error&) override { add("failed"); }
    };
    UrlLoading::registerProtocolClass<EchoProtocol>("Echo");
    auto recorder = std::make_shared<Recorder>();
    // The loading thread is held first, so that the stop comes before the start.
    std::unique_lock hold(BlockingProtocol::gate);
    UrlLoading::registerProtocolClass<BlockingProtocol>("Blocker");
    UrlLoading::startLoad(request("block:x"), std::make_shared<Recorder>());
    auto protocol = UrlLoading::startLoad(request("echo:x"), recorder);
    ASSERT_TRUE(protocol);
    UrlLoading::stopLoad(protocol);
    hold.unlock();
    UrlLoading::loadSynchronously(request("echo:after"), 5s);  // the thread has passed the stop
    EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
