#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/core/Process.h"
#include "platform/core/UrlLoading.h"
#include "platform/photos/PhotoLibrary.h"
#include "shell/BRSURLProtocol.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

UrlRequest request(const std::string& text) { return UrlRequest(Url::parse(text)); }

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class URLProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        UrlLoading::registerProtocolClass<BRSURLProtocol>("BRSURLProtocol");
        PhotoLibrary::setFolder(folder.path());
        photo = *PhotoLibrary::addItem({"P1", "IMG_0001.JPG", std::nullopt, std::nullopt, std::nullopt}, "\xFF\xD8jpeg bytes");
        raw = *PhotoLibrary::addItem({"R1", "IMG_0002.DNG", std::nullopt, std::nullopt, std::nullopt}, "raw bytes");
    }

    UrlLoadResult load(const Url& url) {
        auto result = UrlLoading::loadSynchronously(UrlRequest(url), 5s);
        EXPECT_TRUE(result.finished) << url.absoluteString();
        EXPECT_TRUE(result.response) << url.absoluteString();
        if (result.response) {
            EXPECT_EQ(result.response->httpVersion(), "HTTP/1.1");
            EXPECT_EQ(result.response->url(), url);
        }
        EXPECT_EQ(result.cachePolicy, UrlCacheStoragePolicy::NotAllowed);
        return result;
    }

    TempFolder folder;
    std::optional<Url> photo, raw;
};

TEST_F(URLProtocolTest, ServesPhotosWithTheirBytesAndMimeType) {
    auto result = load(*photo);
    EXPECT_EQ(result.response->statusCode(), 200);
    EXPECT_EQ(result.response->valueForHttpHeaderField("Content-Type"), "image/jpeg");
    EXPECT_EQ(text(result.data), "\xFF\xD8jpeg bytes");

    // A stored format without a MIME type is sent as text/plain.
    result = load(*raw);
    EXPECT_EQ(result.response->statusCode(), 200);
    EXPECT_EQ(result.response->valueForHttpHeaderField("Content-Type"), "text/plain");
    EXPECT_EQ(text(result.data), "raw bytes");
}

TEST_F(URLProtocolTest, MissingItemsAndDeniedAccessGetEmptyBodies) {
    auto result = load(*Url::parse("assets-library://asset/asset.JPG?id=NOPE&ext=JPG"));
    EXPECT_EQ(result.response->statusCode(), 404);
    EXPECT_TRUE(result.data.empty());
    EXPECT_EQ(result.response->valueForHttpHeaderField("Content-Type"), "text/plain");

    PhotoLibrary::setAuthorization(PhotoLibraryAuthorization::Denied);
    result = load(*photo);
    EXPECT_EQ(result.response->statusCode(), 401);
    EXPECT_TRUE(result.data.empty());
}

TEST_F(URLProtocolTest, TakesOnlyAssetsLibraryUrls) {
    EXPECT_TRUE(BRSURLProtocol::canInitWithRequest(UrlRequest(photo)));
    for (const char* other : {"ASSETS-LIBRARY://asset/asset.JPG?id=P1&ext=JPG", "brsfile://localhost/assets-library/asset/a.JPG",
                              "https://example.com/assets-library://x", "assets-library:/asset/asset.JPG"}) {
        EXPECT_FALSE(BRSURLProtocol::canInitWithRequest(request(other))) << other;
        EXPECT_EQ(UrlLoading::canHandleRequest(request(other)), std::string(other).starts_with("https")) << other;
    }
    EXPECT_FALSE(BRSURLProtocol::requestIsCacheEquivalent(UrlRequest(photo), UrlRequest(photo)));
}

TEST_F(URLProtocolTest, RefusesOtherUrlsWhenStartedDirectly) {
    struct Recorder : UrlProtocolClient {
        std::vector<std::string> calls;
        std::optional<HttpUrlResponse> response;
        Bytes data;
        void didReceiveResponse(UrlProtocol&, const HttpUrlResponse& r, UrlCacheStoragePolicy) override {
            calls.push_back("response");
            response = r;
        }
        void didLoadData(UrlProtocol&, Bytes d) override {
            calls.push_back("data");
            data = std::move(d);
        }
        void didFinishLoading(UrlProtocol&) override { calls.push_back("finished"); }
        void didFailWithError(UrlProtocol&, const Error&) override { calls.push_back("failed"); }
    };
    auto recorder = std::make_shared<Recorder>();
    auto protocol = std::make_shared<BRSURLProtocol>(request("https://example.com/x"), recorder);
    protocol->startLoading();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"response", "data", "finished"}));
    EXPECT_EQ(recorder->response->statusCode(), 401);
    EXPECT_EQ(text(recorder->data), "Access not allowed to URL: https://example.com/x");
}

}  // namespace
