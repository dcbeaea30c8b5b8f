/*
 * Tests the process-wide URL cache and cookie storage, and how resetProcessState returns both to
 * their starting state. A cache installed with setShared is what shared() hands back until the
 * reset, after which a different cache with an empty disk path takes its place. Cookie storage is
 * checked for its default accept policy and for keying cookies by name, domain and path.
 */
#include <gtest/gtest.h>

#include "platform/core/Process.h"
#include "platform/ui/CookieStorage.h"
#include "platform/ui/UrlCache.h"

using namespace platform;

namespace {

class SharedStorageTest : public ::testing::Test {
protected:
};

TEST_F(SharedStorageTest, InstalledUrlCacheIsSharedUntilReset) {
    auto cache = std::make_shared<UrlCache>(8388608, 33554432, "nsurlcache");
    UrlCache::setShared(cache);
    EXPECT_EQ(UrlCache::shared(), cache);
    UrlCache::shared()->removeAllCachedResponses();
    UrlCache::shared()->removeAllCachedResponses();
    // Both calls reached the installed cache, which counts them.
    EXPECT_EQ(cache->removeAllCachedResponsesCount(), 2);

    resetProcessState();
    EXPECT_NE(UrlCache::shared(), cache);
    EXPECT_EQ(UrlCache::shared()->diskPath(), "");
}

TEST_F(SharedStorageTest, CookiesAreKeyedByNameDomainAndPath) {
    auto& storage = CookieStorage::shared();
    EXPECT_EQ(storage.acceptPolicy(), CookieAcceptPolicy::OnlyFromMainDocumentDomain);
    storage.setAcceptPolicy(CookieAcceptPolicy::Always);

    const Cookie session{"id", "1", "example.com", "/", std::nullopt};
    Cookie persistent{"id", "2", "example.com", "/app", std::chrono::system_clock::now()};
    storage.setCookie(session);
    storage.setCookie(persistent);
    // Same name, domain and path as the first, so it replaces it and stays first in cookies(), now
    // with value "3".
    storage.setCookie(Cookie{"id", "3", "example.com", "/", std::nullopt});  // replaces the first
    ASSERT_EQ(storage.cookies().size(), 2u);
    EXPECT_EQ(storage.cookies()[0].value, "3");
    EXPECT_TRUE(storage.cookies()[0].isSessionOnly());
    EXPECT_FALSE(storage.cookies()[1].isSessionOnly());

    // Deleting with the original cookie, value "1", removes the stored one with value "3", so
    // deletion matches on name, domain and path, not value.
    storage.deleteCookie(session);
    ASSERT_EQ(storage.cookies().size(), 1u);
    EXPECT_EQ(storage.cookies()[0], persistent);

    // The reference from shared() is still used after the reset and sees the emptied storage and
    // the default policy again.
    resetProcessState();
    EXPECT_TRUE(storage.cookies().empty());
    EXPECT_EQ(storage.acceptPolicy(), CookieAcceptPolicy::OnlyFromMainDocumentDomain);
}

}  // namespace
