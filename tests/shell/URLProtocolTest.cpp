/*
 * Exercises the asset-library URL protocol against a simulated photo library kept in a temporary
 * folder. SetUp registers the protocol with the URL loading system, points the shared simulated
 * library at the fixture's folder, adds two items and keeps the URLs the library returns for them.
 * Tests either load those URLs through load, which runs a synchronous load and checks the fields
 * every served response shares, or start a BRSURLProtocol directly with a Recorder as its client.
 * The Recorder lists each callback in arrival order, so tests can check both the sequence and the
 * body delivered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <thread>
#include <mutex>

#include "platform/core/FileManager.h"
#include "platform/core/Json.h"
#include "platform/core/UrlLoading.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/SimulatedPhotoLibrary.h"
#include "shell/BRSURLProtocol.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Turns URL text into a request, so tests can probe URLs that are not library items.
UrlRequest request(const std::string& text) { return UrlRequest(Url::parse(text)); }

// Copies raw bytes into a string so bodies can be compared directly with string literals.
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Records what a load hands its client; thread-safe, since items are read on the library's thread.
struct Recorder : UrlProtocolClient {
    std::mutex mutex;
    // Callback names in arrival order; the direct-start test compares the whole sequence, not just
    // counts.
    std::vector<std::string> calls;
    std::optional<HttpUrlResponse> response;
    Bytes data;
    // Size of the biggest single delivery, used to prove a huge item is sent in bounded pieces.
    std::size_t largestChunk = 0;
    void didReceiveResponse(UrlProtocol&, const HttpUrlResponse& r, UrlCacheStoragePolicy) override {
        std::lock_guard lock(mutex);
        calls.push_back("response");
        response = r;
    }
    void didLoadData(UrlProtocol&, Bytes d) override {
        std::lock_guard lock(mutex);
        calls.push_back("data");
        largestChunk = std::max(largestChunk, d.size());
        // Replaces rather than appends, so data holds only the latest chunk; the tests that read
        // data expect the body in one delivery.
        data = std::move(d);
    }
    void didFinishLoading(UrlProtocol&) override {
        std::lock_guard lock(mutex);
        calls.push_back("finished");
    }
    void didFailWithError(UrlProtocol&, const Error&) override {
        std::lock_guard lock(mutex);
        calls.push_back("failed");
    }
    // Locked like the callbacks, because the huge-item test polls this while the library's thread
    // is still delivering.
    std::size_t count(const std::string& call) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
};

class URLProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must be set before items are added, since addItem writes each item's bytes
        // under it; the dereferences require both additions to succeed.
        UrlLoading::registerProtocolClass<BRSURLProtocol>("BRSURLProtocol");
        SimulatedPhotoLibrary::shared().setFolder(folder.path());
        photo = *SimulatedPhotoLibrary::shared().addItem({"P1", "IMG_0001.JPG", std::nullopt, std::nullopt, std::nullopt}, "\xFF\xD8jpeg bytes");
        // An item stored in a format with no MIME type, used to check the text/plain fallback.
        raw = *SimulatedPhotoLibrary::shared().addItem({"R1", "IMG_0002.DNG", std::nullopt, std::nullopt, std::nullopt}, "raw bytes");
    }

    UrlLoadResult load(const Url& url) {
        // The five-second timeout bounds a hung load; every served answer, including 404 and 401,
        // must still finish, carry an HTTP/1.1 response for the exact requested URL and forbid
        // caching.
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
    // Optional so the fixture can be built before SetUp fills them from addItem.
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
    // An id the library does not know yields 404 with an empty body, still labelled text/plain.
    auto result = load(*Url::parse("assets-library://asset/asset.JPG?id=NOPE&ext=JPG"));
    EXPECT_EQ(result.response->statusCode(), 404);
    EXPECT_TRUE(result.data.empty());
    EXPECT_EQ(result.response->valueForHttpHeaderField("Content-Type"), "text/plain");

    // The same URL that gave 200 now gives 401 once the shared library reports denied access.
    SimulatedPhotoLibrary::shared().setAuthorization(PhotoLibraryAuthorization::Denied);
    result = load(*photo);
    EXPECT_EQ(result.response->statusCode(), 401);
    EXPECT_TRUE(result.data.empty());
}

TEST_F(URLProtocolTest, TakesOnlyAssetsLibraryUrls) {
    EXPECT_TRUE(BRSURLProtocol::canInitWithRequest(UrlRequest(photo)));
    // Only the exact lower-case scheme with a double slash is taken: an upper-case scheme, another
    // scheme carrying the text in its path, an https URL containing it and a single-slash form are
    // all refused.
    for (const char* other : {"ASSETS-LIBRARY://asset/asset.JPG?id=P1&ext=JPG", "brsfile://localhost/assets-library/asset/a.JPG",
                              "https://example.com/assets-library://x", "assets-library:/asset/asset.JPG"}) {
        EXPECT_FALSE(BRSURLProtocol::canInitWithRequest(request(other))) << other;
        // The loading system as a whole can still handle the https URL through another registered
        // protocol, but none of the others.
        EXPECT_EQ(UrlLoading::canHandleRequest(request(other)), std::string(other).starts_with("https")) << other;
    }
    // Requests are never cache-equivalent, even for the same URL, which fits the NotAllowed
    // storage policy checked in load.
    EXPECT_FALSE(BRSURLProtocol::requestIsCacheEquivalent(UrlRequest(photo), UrlRequest(photo)));
}

TEST_F(URLProtocolTest, RefusesOtherUrlsWhenStartedDirectly) {
    auto recorder = std::make_shared<Recorder>();
    // Started directly, skipping canInitWithRequest, the protocol still answers in full instead of
    // failing: response, body and finish, with 401 and a message naming the URL.
    auto protocol = std::make_shared<BRSURLProtocol>(request("https://example.com/x"), recorder);
    protocol->startLoading();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"response", "data", "finished"}));
    EXPECT_EQ(recorder->response->statusCode(), 401);
    EXPECT_EQ(text(recorder->data), "Access not allowed to URL: https://example.com/x");
}

TEST_F(URLProtocolTest, HostileLibraryEntriesCostNoMemoryEscapeNothingAndBreakNothing) {
    // A file reached through a symbolic link to a folder outside the library is not served.
    TempFolder outside;
    ASSERT_TRUE(SimulatedPhotoLibrary::shared().addItem({"L1", "linked/IMG_0003.JPG", std::nullopt, std::nullopt, std::nullopt}, "x"));
    // The item's subfolder is moved out and replaced by a symlink to it, so the stored path still
    // resolves, but only through a link leaving the library folder; the load answers 404 as for a
    // missing item.
    std::filesystem::rename(folder / "linked", outside / "linked");
    std::filesystem::create_symlink(outside / "linked", folder / "linked");
    EXPECT_EQ(load(*Url::parse("assets-library://asset/asset.JPG?id=L1&ext=JPG")).response->statusCode(), 404);

    // A date no clock can hold leaves the item without a date.
    auto manifest = *parseJson(*FileManager::contentsOfFile(folder / SimulatedPhotoLibrary::kManifestName, UINT64_MAX));
    // Every manifest entry gets a date of 1e300, beyond any clock's range; the photo must still be
    // served.
    for (auto& entry : manifest) entry["date"] = 1e300;
    ASSERT_FALSE(FileManager::writeFileAtomically(folder / SimulatedPhotoLibrary::kManifestName, manifest.dump()));
    EXPECT_EQ(load(*photo).response->statusCode(), 200);

    // A huge sparse item goes out in bounded chunks until the load is stopped.
    ASSERT_TRUE(SimulatedPhotoLibrary::shared().addItem({"H1", "huge.JPG", std::nullopt, std::nullopt, std::nullopt}, ""));
    // 200 << 30 bytes is 200 GiB; resize_file extends the empty file sparsely, so it costs no
    // disk, yet reading it whole could never fit in memory.
    std::filesystem::resize_file(folder / "huge.JPG", 200ull << 30);
    auto recorder = std::make_shared<Recorder>();
    auto protocol = std::make_shared<BRSURLProtocol>(request("assets-library://asset/asset.JPG?id=H1&ext=JPG"), recorder);
    protocol->startLoading();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (recorder->count("data") < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    protocol->stopLoading();
    // Waiting for the library to go idle after stopping means the recorder is read only once
    // pending deliveries are done.
    PhotoLibrary::waitUntilIdle();
    EXPECT_GE(recorder->count("data"), 3u);
    // 1 << 20 bytes, one MiB, is the largest chunk allowed.
    EXPECT_LE(recorder->largestChunk, std::size_t{1} << 20);
    // A stopped load reports neither finish nor failure.
    EXPECT_EQ(recorder->count("finished") + recorder->count("failed"), 0u);
}

}  // namespace
