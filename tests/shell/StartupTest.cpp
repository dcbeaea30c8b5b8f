/*
 * Launch-time checks for the shell. Each test builds a fresh AppHarness and sets config,
 * preferences, Info values, www files or a pre-launch hook through its chained setters. It then
 * calls launch() and inspects the log, the view controller, the web view engine and process-wide
 * objects. Most tests register TestEngine before launch and select it with the BriselWebViewEngine
 * preference, so that engineOf can read back the requests and HTML strings the view controller
 * handed to the engine. Table-driven tests build a new harness for every case. The last test
 * checks the app delegate's URL cache, cookie policy and opened-URL notifications.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/AppContainer.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/CookieStorage.h"
#include "platform/ui/UrlCache.h"
#include "platform/ui/Window.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEngine.h"

namespace {

// Casts the view controller's engine to TestEngine. The result is null when the app runs on an
// engine of another class, which ColdStart checks with ASSERT_TRUE before use.
std::shared_ptr<TestEngine> engineOf(const AppHarness& app) {
    return std::dynamic_pointer_cast<TestEngine>(app.viewController()->webViewEngine());
}

}  // namespace

TEST(StartupTest, ColdStartLogsAndLoadsTheStartPage) {
    AppHarness app;
    // The hook registers TestEngine before launch, so the class named by the preference can be
    // created when the view controller picks its engine.
    app.preference("BriselWebViewEngine", "TestEngine").beforeLaunch(registerTestEngine).launch();
    EXPECT_TRUE(app.log().contains("Tarvin Brisel native platform version 5.0.1 is starting."));
    EXPECT_TRUE(app.log().contains("Multi-tasking -> Device: YES, App: YES"));

    auto engine = engineOf(app);
    ASSERT_TRUE(engine);
    // Exactly one request, the start page, with cache policy 0 and a 20-second timeout. Compare
    // the 60-second timeout of the error page in MissingStartPageShowsTheMessageOrTheErrorPage.
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].url->absoluteString(), app.wwwUrl("index.html"));
    EXPECT_EQ(engine->requests[0].cachePolicy, 0);
    EXPECT_EQ(engine->requests[0].timeoutInterval, 20.0);

    // The engine is registered as a plugin, its view fills the root view, behind everything.
    auto vc = app.viewController();
    EXPECT_EQ(vc->pluginObjects().at("TestEngine"), engine);
    EXPECT_EQ(engine->initializeCount, 1);
    EXPECT_EQ(vc->view()->subviews().front(), engine->engineWebView());
    EXPECT_EQ(engine->engineWebView()->autoresizingMask(), 18u);
    EXPECT_EQ(engine->engineWebView()->frame(), vc->view()->bounds());
    // The process-wide user agent is the view controller's, and the lock is held for the first load.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("UserAgent"), vc->userAgent());
    // Token 1 is still held because the run loop has not run since launch. UIWebViewEngineTest
    // shows the lock passing to the next holder once the first load finishes.
    EXPECT_EQ(vc->userAgentLock().token(), 1);
    // The backup type is written back as text.
    EXPECT_EQ(briselSettingForKey(*vc->settings(), "backupwebstorage"), "cloud");
}

TEST(StartupTest, AppThatExitsOnSuspendAndMissingConfig) {
    AppHarness app;
    app.noConfig().info("UIApplicationExitsOnSuspend", true).launch();
    EXPECT_TRUE(app.log().contains("Multi-tasking -> Device: YES, App: NO"));
    EXPECT_TRUE(app.log().contains("Failed to initialize XML parser."));
    auto vc = app.viewController();
    EXPECT_EQ(vc->startPage(), "index.html");
    EXPECT_EQ(vc->wwwFolderName(), "www");
    EXPECT_EQ(vc->appUrl()->absoluteString(), app.wwwUrl("index.html"));
}

TEST(StartupTest, AConfigurationOrPreferenceFileThatIsNoRegularFileCountsAsMissingWithoutWaiting) {
    struct Case {
        std::string name;
        std::function<std::string(const AppHarness&)> path;
        std::string logPrefix;  // before the reader's reason
        // A line that must also appear after the reader's message. An empty string skips that
        // check.
        std::string thenLogged;
        bool leftAlone;  // the app stores values of its own in the preference file at launch
    };
    // For config.xml the reader's message has no prefix and the XML parser failure follows. For
    // the preference file the message carries "Property list not read: ", and the entry is not
    // inspected afterwards because the app writes to that file.
    const Case cases[] = {
        {"config.xml", [](const AppHarness& app) { return app.bundlePath() + "/config.xml"; }, "",
         "Failed to initialize XML parser.", true},
        {"preferences", [](const AppHarness&) { return platform::AppContainer::current()->preferenceFilePath(); },
         "Property list not read: ", "", false},
    };
    for (const auto& c : cases) {
        // Opening a FIFO with no writer blocks, and /dev/zero never ends. Both shapes therefore
        // show that the reader turns away a non-regular file instead of waiting or reading
        // endlessly.
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(c.name + (fifo ? " as a FIFO" : " linked to /dev/zero"));
            AppHarness app;
            std::string path;
            // unlink comes first because mkfifo and symlink fail with EEXIST when an entry already
            // sits at the path.
            app.beforeLaunch([&] {
                path = c.path(app);
                ::unlink(path.c_str());
                ASSERT_EQ(fifo ? ::mkfifo(path.c_str(), 0600) : ::symlink("/dev/zero", path.c_str()), 0);
            });
            app.launch();  // does not wait on the FIFO nor read on and on
            // Lets work queued during launch finish before the log is read.
            app.runUntilIdle();
            EXPECT_TRUE(app.log().contains(c.logPrefix + "Could not read '" + path + "': not a regular file"));
            EXPECT_TRUE(c.thenLogged.empty() || app.log().contains(c.thenLogged));
            struct stat item {};
            // lstat, not stat, so a symlink is inspected itself rather than /dev/zero behind it.
            // The ASSERT also requires the entry still to exist.
            ASSERT_EQ(::lstat(path.c_str(), &item), 0);
            EXPECT_TRUE(!c.leftAlone || (fifo ? S_ISFIFO(item.st_mode) : S_ISLNK(item.st_mode))) << "left as it was";
        }
    }
}

TEST(StartupTest, StartPageResolution) {
    // In expected, the part between "<www>/" and '|' is the path handed to wwwUrl, and the part
    // after '|' is appended verbatim, so a query and fragment can follow the resolved file.
    struct Case {
        std::string content;
        std::string expected;  // "" for none; "<www>/" prefix stands for the bundle's www folder URL
    } cases[] = {
        {"index.html?level=2#top", "<www>/index.html|?level=2#top"},
        {"sub/page.html", "<www>/sub/page.html"},
        {"https://example.com/game?x=1", "https://example.com/game?x=1"},
        {"missing.html", ""},
    };
    for (const auto& c : cases) {
        AppHarness app;
        // Every case also writes sub/page.html, so the relative case points at a file that exists,
        // while missing.html has none and yields no appUrl.
        app.config("<content src=\"" + c.content + "\"/>").www("sub/page.html", "p");
        app.preference("BriselWebViewEngine", "TestEngine").beforeLaunch(registerTestEngine).launch();
        auto url = app.viewController()->appUrl();
        std::string expected = c.expected;
        // Worked example: for "<www>/index.html|?level=2#top", bar is 16 and substr(6, 10) gives
        // "index.html", since 6 skips "<www>/". The suffix "?level=2#top" is then appended to
        // wwwUrl("index.html").
        if (expected.starts_with("<www>/")) {
            auto bar = expected.find('|');
            std::string suffix = bar == std::string::npos ? "" : expected.substr(bar + 1);
            expected = app.wwwUrl(expected.substr(6, bar == std::string::npos ? std::string::npos : bar - 6)) + suffix;
        }
        // A null appUrl compares as the empty string used for "none".
        EXPECT_EQ(url ? url->absoluteString() : "", expected) << c.content;
    }
}

// Two independent launches: the first has no ErrorUrl, the second has one.
TEST(StartupTest, MissingStartPageShowsTheMessageOrTheErrorPage) {
    {
        AppHarness app;
        app.config("<content src=\"missing.html\"/>")
            .preference("BriselWebViewEngine", "TestEngine")
            .beforeLaunch(registerTestEngine)
            .launch();
        EXPECT_TRUE(app.log().contains("ERROR: Start Page at 'www/missing.html' was not found."));
        auto engine = engineOf(app);
        // With no ErrorUrl nothing is requested. The log message, wrapped in a minimal HTML body,
        // is handed to the engine as an HTML string.
        EXPECT_TRUE(engine->requests.empty());
        EXPECT_EQ(engine->htmls,
                  (std::vector<std::string>{"<html><body> ERROR: Start Page at 'www/missing.html' was not found. </body></html>"}));
    }
    {
        AppHarness app;
        app.config("<content src=\"missing.html\"/>")
            .preference("ErrorUrl", "error.html?dropped=1")
            .preference("BriselWebViewEngine", "TestEngine")
            .www("error.html", "e")
            .beforeLaunch(registerTestEngine)
            .launch();
        auto engine = engineOf(app);
        ASSERT_EQ(engine->requests.size(), 1u);
        // The ErrorUrl's own query "dropped=1" is replaced by an error parameter that carries the
        // percent-encoded message, with spaces as %20. That URL is also logged and is loaded with
        // a 60-second timeout.
        std::string expected = app.wwwUrl("error.html") +
                               "?error=ERROR:%20Start%20Page%20at%20'www/missing.html'%20was%20not%20found.";
        EXPECT_EQ(engine->requests[0].url->absoluteString(), expected);
        EXPECT_TRUE(app.log().contains(expected));
        EXPECT_EQ(engine->requests[0].timeoutInterval, 60.0);
    }
}

// The plugin is always registered under the wanted name. An unregistered NoSuchEngine and a wanted
// RefusingEngine both end as TestEngine, and a wanted TestEngine is used even when the default
// names RefusingEngine.
TEST(StartupTest, EngineChoiceFallsBackAndRegistersUnderTheWantedName) {
    struct Case {
        std::string wanted;
        std::string defaultName;
        std::string expectedClass;
    } cases[] = {
        {"NoSuchEngine", "TestEngine", "TestEngine"},
        {"RefusingEngine", "TestEngine", "TestEngine"},
        {"TestEngine", "RefusingEngine", "TestEngine"},
    };
    for (const auto& c : cases) {
        AppHarness app;
        app.preference("BriselWebViewEngine", c.wanted)
            .preference("BriselDefaultWebViewEngine", c.defaultName)
            .beforeLaunch(registerTestEngine)
            .launch();
        auto vc = app.viewController();
        auto plugin = vc->pluginObjects().at(c.wanted);
        ASSERT_TRUE(plugin) << c.wanted;
        EXPECT_EQ(plugin->className(), c.expectedClass) << c.wanted;
        // The plugin found under the wanted name is the same object as the view controller's
        // engine.
        EXPECT_EQ(std::dynamic_pointer_cast<BRSWebViewEngineProtocol>(plugin), vc->webViewEngine());
    }
}

TEST(StartupTest, ColourGrammar) {
    using platform::Color;
    // Worked values: "#F00" repeats each digit, giving opaque red. Eight digits after "0x" put
    // alpha first, so "0x8000FF00" gives alpha 0x80, that is 128/255, with full green, and
    // "#80FF0000" gives the same alpha with red.
    struct Case {
        const char* text;
        std::optional<Color> expected;
    } cases[] = {
        {"#F00", Color::fromRGBA(1, 0, 0, 1)},
        {"#00ff00", Color::fromRGBA(0, 1, 0, 1)},
        {"0x8000FF00", Color::fromRGBA(0, 1, 0, 128 / 255.0)},
        {"#80FF0000", Color::fromRGBA(1, 0, 0, 128 / 255.0)},
        {"0X00FF00", Color::fromRGBA(0, 1, 0, 0)},  // matches, but no full opacity for a capital prefix
        {"#12345", std::nullopt},
        {"red", std::nullopt},
        {"", std::nullopt},
    };
    // The static parser returns nullopt for text it does not match: five hex digits, a colour name
    // or an empty string.
    for (const auto& c : cases) EXPECT_EQ(BRSViewController::colorFromColorString(c.text), c.expected) << c.text;
}

TEST(StartupTest, BackgroundColourAndOrientations) {
    AppHarness app;
    app.preference("BriselWebViewEngine", "TestEngine")
        .preference("BackgroundColor", "#0000FF")
        .info("UISupportedInterfaceOrientations",
              platform::Json::array({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft", "Bogus"}))
        .beforeLaunch(registerTestEngine)
        .launch();
    auto vc = app.viewController();
    // Six digits with '#' read as opaque blue and are applied to the web view's background.
    EXPECT_EQ(vc->webView()->backgroundColor(), platform::Color::fromRGBA(0, 0, 1, 1));
    // The two known names give two values in listed order, and the unknown "Bogus" is dropped.
    // supportsOrientation answers from this list.
    EXPECT_EQ(vc->supportedOrientations(), (std::vector<int>{1, 4}));
    EXPECT_EQ(vc->supportedInterfaceOrientations(), 18u);
    EXPECT_TRUE(vc->supportsOrientation(4));
    EXPECT_FALSE(vc->supportsOrientation(2));
    // With no Info list, parsing yields the single value 1.
    EXPECT_EQ(BRSViewController::parseInterfaceOrientations(std::nullopt), (std::vector<int>{1}));
}

TEST(StartupTest, UserAgentFromSettingsIsFixedAtFirstUse) {
    AppHarness app;
    app.preference("BriselWebViewEngine", "TestEngine")
        .preference("OverrideUserAgent", "Game/1.0")
        .preference("AppendUserAgent", "Extra")
        .beforeLaunch(registerTestEngine)
        .launch();
    auto vc = app.viewController();
    // The override and the appended text are joined with one space.
    EXPECT_EQ(vc->userAgent(), "Game/1.0 Extra");
    // setBriselSetting takes the value before the key, so this sets OverrideUserAgent to "Other".
    // The agent already read keeps its first value.
    setBriselSetting(*vc->settings(), "Other", "OverrideUserAgent");
    EXPECT_EQ(vc->userAgent(), "Game/1.0 Extra");
}

TEST(StartupTest, LocalBackupStartsTheStoragePlugin) {
    // Only the lowercase word "local" starts the storage plugin; "Local" does not.
    for (const char* type : {"local", "Local"}) {
        AppHarness app;
        app.preference("BriselWebViewEngine", "TestEngine")
            .preference("BackupWebStorage", type)
            .feature("LocalStorage", "NoSuchStorageClass")
            .beforeLaunch(registerTestEngine)
            .launch();
        // The LocalStorage feature names a class that does not exist, so this log line shows that
        // starting the plugin was attempted.
        bool started = app.log().contains(
            "BRSPlugin class NoSuchStorageClass (pluginName: localstorage) does not exist.");
        EXPECT_EQ(started, std::string(type) == "local") << type;
    }
}

TEST(AppDelegateTest, UrlCacheCookiesAndOpenedUrls) {
    AppHarness app;
    app.preference("BriselWebViewEngine", "TestEngine").beforeLaunch(registerTestEngine).launch();
    auto cache = platform::UrlCache::shared();
    // 8 MiB in memory and 32 MiB on disk, under the relative path "nsurlcache".
    EXPECT_EQ(cache->memoryCapacity(), 8388608u);
    EXPECT_EQ(cache->diskCapacity(), 33554432u);
    EXPECT_EQ(cache->diskPath(), "nsurlcache");
    // A simulated memory warning empties the shared cache exactly once.
    app.device().memoryWarning();
    EXPECT_EQ(cache->removeAllCachedResponsesCount(), 1);
    EXPECT_EQ(platform::CookieStorage::shared().acceptPolicy(), platform::CookieAcceptPolicy::Always);

    std::vector<std::string> seen;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers append to seen, so the order of the two notifications can be checked.
    center.addObserver(BRSPluginHandleOpenURLNotification, nullptr, [&](const platform::Notification& n) {
        seen.push_back("url " + n.objectAs<platform::Url>()->absoluteString());
    });
    center.addObserver(BRSPluginHandleOpenURLWithAppSourceAndAnnotationNotification, nullptr,
                       [&](const platform::Notification& n) {
                           auto record = n.objectAs<BRSOpenedUrlRecord>();
                           seen.push_back("record " + record->url.absoluteString() + " " +
                                          record->sourceApplication.value_or("-") + " " +
                                          (record->annotation ? "a" : "-"));
                       });
    // One URL from another app posts the plain URL notification first, then the record. Here the
    // record has no source application and no annotation, each shown as "-".
    EXPECT_TRUE(app.device().openURLFromOtherApp(*platform::Url::parse("game://level/2")));
    EXPECT_EQ(seen, (std::vector<std::string>{"url game://level/2", "record game://level/2 - -"}));
    EXPECT_EQ(app.appDelegate()->supportedInterfaceOrientationsForWindow(platform::Application::shared(), nullptr), 30u);
}
