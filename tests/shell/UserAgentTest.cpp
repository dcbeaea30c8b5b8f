#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Process.h"
#include "platform/ui/Application.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/SimulatedDevice.h"
#include "shell/BRSTimer.h"
#include "shell/BRSUserAgentUtil.h"
#include "tests/support/AppHarness.h"

class UserAgentLockTest : public ::testing::Test {
protected:
    platform::LogCapture log;
};

TEST_F(UserAgentLockTest, GrantsInOrderAndHandsOver) {
    std::vector<std::int64_t> granted;
    std::int64_t holder = 0, second = 0, third = 0, fourth = 0;
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { holder = token; granted.push_back(token); });
    EXPECT_EQ(holder, 1);
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { second = token; granted.push_back(token); });
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { third = token; granted.push_back(token); });
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { fourth = token; granted.push_back(token); });
    EXPECT_EQ(granted, (std::vector<std::int64_t>{1}));

    std::int64_t zero = 0;
    BRSUserAgentUtil::releaseLock(&zero);    // a variable holding 0 changes nothing
    BRSUserAgentUtil::releaseLock(nullptr);  // nor does a null address
    EXPECT_EQ(granted.size(), 1u);

    BRSUserAgentUtil::releaseLock(&holder);
    EXPECT_EQ(holder, 0);
    EXPECT_EQ(second, 2);
    BRSUserAgentUtil::releaseLock(&holder);  // a second release through the same variable does nothing
    EXPECT_EQ(third, 0);
    BRSUserAgentUtil::releaseLock(&second);
    BRSUserAgentUtil::releaseLock(&third);
    EXPECT_EQ(granted, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Gave lock 2", "Gave lock 3", "Gave lock 4"}));

    BRSUserAgentUtil::releaseLock(&fourth);  // nobody waits: free
    std::int64_t next = 0;
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { next = token; });
    EXPECT_EQ(next, 5);  // the counter goes on
}

TEST_F(UserAgentLockTest, WaiterOfTheSameHolderKeepsItsToken) {
    // The holder releases and, in the same variable, the waiter it queued receives the lock.
    std::int64_t token = 0;
    BRSUserAgentUtil::acquireLock([&](std::int64_t t) { token = t; });
    BRSUserAgentUtil::acquireLock([&](std::int64_t t) { token = t; });
    BRSUserAgentUtil::releaseLock(&token);
    EXPECT_EQ(token, 2);
    BRSUserAgentUtil::releaseLock(&token);  // and can release it again
    std::int64_t other = 0;
    BRSUserAgentUtil::acquireLock([&](std::int64_t t) { other = t; });
    EXPECT_EQ(other, 3);
}

TEST(UserAgentCacheTest, StoredTextIsUsedWhileTheVersionMatches) {
    AppHarness app;
    app.launch();
    auto& defaults = platform::UserDefaults::standard();
    auto& device = platform::SimulatedDevice::shared();
    const std::string version = "1.0 " + device.model() + " " + device.systemVersion() + " " + device.localeIdentifier();

    // What an earlier launch stored, for this very version: taken as it is, no web view asked.
    defaults.setObject("Brisel-User-Agent", "Stored Agent");
    defaults.setObject("Brisel-User-Agent-Version", version);
    platform::NotificationCenter::defaultCenter().post(platform::NSCurrentLocaleDidChangeNotification);  // forget the cache
    EXPECT_EQ(BRSUserAgentUtil::originalUserAgent(), "Stored Agent");

    // A locale change empties the cache; the version text differs now, so the web view is asked.
    device.setLocaleIdentifier("fr_FR");
    std::string fresh = BRSUserAgentUtil::originalUserAgent();
    EXPECT_NE(fresh, "Stored Agent");
    EXPECT_FALSE(fresh.empty());
    EXPECT_EQ(defaults.stringForKey("Brisel-User-Agent"), fresh);
    EXPECT_EQ(defaults.stringForKey("Brisel-User-Agent-Version"),
              "1.0 " + device.model() + " " + device.systemVersion() + " fr_FR");
}

TEST(TimerTest, LogsNamedSpans) {
    platform::resetProcessState();
    platform::LogCapture log;
    BRSTimer::start("TotalPluginStartup");
    BRSTimer::start("totalpluginstartup");
    BRSTimer::stop("TOTALPLUGINSTARTUP");
    BRSTimer::stop("TotalPluginStartup");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Timer called 'totalpluginstartup' already exists.");
    EXPECT_TRUE(lines[1].starts_with("[BRSTimer][TotalPluginStartup] 0.")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("ms")) << lines[1];
    EXPECT_EQ(lines[2], "Timer called 'TotalPluginStartup' does not exist.");
}
