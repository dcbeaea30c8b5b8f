/*
 * Checks how brsfile URLs split into a file-system name and a full path, how the URL protocol
 * handler claims and compares requests, and what loads through a launched app return. The table
 * test passes each text through url() and compares both parts; nullopt on both means the text is
 * refused. The load test writes files into the app's Documents folder and reads them back by
 * synchronous URL loading, each load bounded to five seconds.
 */
#include <gtest/gtest.h>

#include "Plugins/brisel-plugin-file/BRSFilesystemURLProtocol.h"
#include "platform/core/UrlLoading.h"
#include "tests/Plugins/brisel-plugin-file/FileTestSupport.h"

using namespace filetest;
using namespace std::chrono_literals;
using platform::UrlLoading;
using platform::UrlRequest;

namespace {

// Each case gives the text, the expected name and the expected full path. A nullopt name with an
// empty path is a bare localhost URL that names no file system. Nullopt on both parts means a
// wrong host, a wrong-case scheme or host, bytes that are not UTF-8, or a text that is not a URL.
TEST(FilesystemURLTest, NamesAndFullPaths) {
    struct Case {
        const char* text;
        std::optional<std::string> name;
        std::optional<std::string> fullPath;
    } cases[] = {
        {"brsfile://localhost/persistent/a/b.txt", "persistent", "/a/b.txt"},
        {"brsfile://localhost/persistent/a%20b.txt", "persistent", "/a b.txt"},
        {"brsfile://localhost/persistent/a%2541.txt", "persistent", "/a%41.txt"},  // decoded once
        {"brsfile://localhost/persistent", "persistent", ""},
        {"brsfile://localhost/persistent/", "persistent", ""},
        {"brsfile://localhost/", std::nullopt, ""},
        {"brsfile://localhost", std::nullopt, ""},
        {"brsfile://localhost/persistent/a?b/c", "persistent", "/a?b/c"},  // "?" starts a raw query
        {"brsfile://localhost/persistent/x%3Fy", "persistent", "/x?y"},
        {"brsfile://otherhost/persistent/a", std::nullopt, std::nullopt},
        {"BRSFILE://localhost/persistent/a", std::nullopt, std::nullopt},
        {"brsfile://LOCALHOST/persistent/a", std::nullopt, std::nullopt},
        {"brsfile://localhost/persistent/%FF", std::nullopt, std::nullopt},  // not UTF-8: names nothing
        {"brsfile://localhost/persistent/a b", std::nullopt, std::nullopt},  // not a URL
        {"https://localhost/persistent/a", std::nullopt, std::nullopt},
        {"brsfile://localhost/assets-library/asset/asset.JPG?id=1&ext=JPG", "assets-library",
         "/asset/asset.JPG?id=1&ext=JPG"},
        {"assets-library://asset/asset.JPG?id=1&ext=JPG", "assets-library", "/asset/asset.JPG?id=1&ext=JPG"},
    };
    for (const auto& c : cases) {
        const auto parsed = url(c.text);
        EXPECT_EQ(parsed.fileSystemName(), c.name) << c.text;
        EXPECT_EQ(parsed.fullPath(), c.fullPath) << c.text;
    }
    // A raw space keeps the text from parsing, so url() holds no URL at all; absoluteURL gives the
    // decoded form, with %20 turned back into a space.
    EXPECT_FALSE(url("brsfile://localhost/persistent/a b").url());
    EXPECT_EQ(url("brsfile://localhost/persistent/a%20b.txt").absoluteURL(), "brsfile://localhost/persistent/a b.txt");
}

// Only the lowercase brsfile scheme is claimed. Two requests count as the same cache entry only
// when their URLs match, query included.
TEST(FilesystemURLTest, HandlerClassOperations) {
    auto request = [](const char* text) { return UrlRequest(platform::Url::parse(text)); };
    EXPECT_TRUE(BRSFilesystemURLProtocol::canInitWithRequest(request("brsfile://localhost/persistent/a")));
    EXPECT_FALSE(BRSFilesystemURLProtocol::canInitWithRequest(request("BRSFILE://localhost/persistent/a")));
    EXPECT_FALSE(BRSFilesystemURLProtocol::canInitWithRequest(request("file:///a")));
    EXPECT_TRUE(BRSFilesystemURLProtocol::requestIsCacheEquivalent(request("brsfile://localhost/persistent/a"),
                                                                   request("brsfile://localhost/persistent/a")));
    EXPECT_FALSE(BRSFilesystemURLProtocol::requestIsCacheEquivalent(request("brsfile://localhost/persistent/a?x"),
                                                                    request("brsfile://localhost/persistent/a")));
}

TEST(FilesystemURLTest, LoadsServeStoredFilesWithTheirTypeAndNeverCache) {
    FileApp app;
    app.launch();
    put(app.documents() + "/logo.png", "PNG bytes");
    auto load = [](const std::string& text) {
        return UrlLoading::loadSynchronously(UrlRequest(platform::Url::parse(text)), 5s);
    };

    const auto found = load("brsfile://localhost/persistent/logo.png");
    ASSERT_TRUE(found.response);
    EXPECT_TRUE(found.finished);
    EXPECT_EQ(found.response->statusCode(), 200);
    EXPECT_EQ(found.response->valueForHttpHeaderField("Content-Type"), "image/png");
    EXPECT_EQ(found.response->valueForHttpHeaderField("Cache-Control"), "no-cache");
    // Both the no-cache header and the NotAllowed storage policy keep each response out of the URL
    // cache.
    EXPECT_EQ(found.cachePolicy, platform::UrlCacheStoragePolicy::NotAllowed);
    EXPECT_EQ(std::string(found.data.begin(), found.data.end()), "PNG bytes");

    put(app.documents() + "/data.unknownext", "?");
    EXPECT_EQ(load("brsfile://localhost/persistent/data.unknownext").response->valueForHttpHeaderField("Content-Type"), "*/*");

    // A missing file, an unknown file-system name, the root folder itself and an encoded climb out
    // of the root all answer 404, with no body and no Content-Type, and are still marked no-cache.
    for (const char* missing : {"brsfile://localhost/persistent/missing.png", "brsfile://localhost/nosuchfs/logo.png",
                                "brsfile://localhost/persistent/", "brsfile://localhost/persistent/%2E%2E/%2E%2E/etc/hostname"}) {
        const auto answer = load(missing);
        ASSERT_TRUE(answer.response) << missing;
        EXPECT_TRUE(answer.finished);
        EXPECT_EQ(answer.response->statusCode(), 404) << missing;
        EXPECT_EQ(answer.response->valueForHttpHeaderField("Cache-Control"), "no-cache");
        EXPECT_EQ(answer.response->valueForHttpHeaderField("Content-Type"), std::nullopt);
        EXPECT_TRUE(answer.data.empty());
    }
}

}  // namespace
