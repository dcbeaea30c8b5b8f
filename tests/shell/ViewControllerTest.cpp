/*
 * Tests the shell's view controller on a launched test app whose web view engine is the
 * TestEngine, which records the requests, HTML and scripts it receives. LaunchedApp resets
 * CountingPlugin's static counters, configures four features (two services on one class, one known
 * only under a qualified class name and one naming an unregistered class), registers the classes
 * before launch, and exposes the view controller and engine. The tests cover case-insensitive
 * plugin lookup and registration order, life-cycle events sent to the page as scripts, reload of a
 * blank page, temporary-folder cleanup, memory warnings, view notifications, and teardown,
 * including hand-over of the user-agent lock to waiters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/AppContainer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Application.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEngine.h"

namespace {

// Counts instances initialized and disposed through static counters that LaunchedApp resets, so
// each test sees only its own app's plugins; dispose still calls the base so normal teardown
// happens.
class CountingPlugin : public BRSPlugin {
public:
    static inline int initializations = 0;
    static inline int disposals = 0;
    void pluginInitialize() override { ++initializations; }
    void dispose() override {
        ++disposals;
        BRSPlugin::dispose();
    }
};

class MemoryWarningController : public BRSViewController {};

// Run through beforeLaunch so the classes exist when the app reads its features; the one class is
// registered under both a plain and a qualified name.
void registerTestClasses() {
    registerTestEngine();
    BRSClassRegistry::registerClass<CountingPlugin>("CountingPlugin");
    BRSClassRegistry::registerClass<CountingPlugin>("TestApp.QualifiedPlugin");
}

struct LaunchedApp {
    AppHarness app;
    LaunchedApp() {
        CountingPlugin::initializations = 0;
        CountingPlugin::disposals = 0;
        // First and Second name the same class, Qualified names a class registered only under its
        // qualified form, and Missing names a class that was never registered.
        app.preference("BriselWebViewEngine", "TestEngine")
            .feature("First", "CountingPlugin")
            .feature("Second", "CountingPlugin")
            .feature("Qualified", "QualifiedPlugin")
            .feature("Missing", "NoSuchClass")
            .beforeLaunch(registerTestClasses)
            .launch();
    }
    std::shared_ptr<BRSViewController> vc() { return app.viewController(); }
    // Null if the view controller's engine is not a TestEngine.
    std::shared_ptr<TestEngine> engine() { return std::dynamic_pointer_cast<TestEngine>(vc()->webViewEngine()); }
};

}  // namespace

TEST(PluginRegistryTest, OneInstancePerClassFoundWithoutRegardToCase) {
    LaunchedApp launched;
    auto vc = launched.vc();
    // Lookup ignores case: FIRST and second reach the same class, so one shared instance exists
    // and pluginInitialize runs once.
    auto first = vc->getCommandInstance("FIRST");
    ASSERT_TRUE(first);
    EXPECT_EQ(vc->getCommandInstance("second"), first);
    EXPECT_EQ(CountingPlugin::initializations, 1);
    EXPECT_EQ(first->viewController(), vc);
    EXPECT_EQ(first->commandDelegate(), vc->commandDelegate());

    // Known only under the executable-qualified name: stored under the plain name from the map.
    auto qualified = vc->getCommandInstance("Qualified");
    ASSERT_TRUE(qualified);
    // The instance is stored under the plain class name even though it was created from the
    // qualified one.
    EXPECT_EQ(vc->pluginObjects().at("QualifiedPlugin"), qualified);
    EXPECT_EQ(vc->getCommandInstance("qualified"), qualified);

    EXPECT_EQ(vc->getCommandInstance("Unmapped"), nullptr);
    // A feature whose class does not exist yields null, and the failure is logged exactly once.
    EXPECT_EQ(vc->getCommandInstance("Missing"), nullptr);
    EXPECT_TRUE(launched.app.log().contains("BRSPlugin class NoSuchClass (pluginName: Missing) does not exist."));
    EXPECT_EQ(launched.app.log().count("BRSPlugin class NoSuchClass (pluginName: Missing) does not exist."), 1u);

    // Registration order is the order names were first registered.
    auto registered = vc->registeredPlugins();
    ASSERT_EQ(registered.size(), 3u);
    // The engine registers itself as a plugin at launch, so it comes before any plugin created on
    // lookup.
    EXPECT_EQ(registered[0], vc->pluginObjects().at("TestEngine"));
    EXPECT_EQ(registered[1], first);
    EXPECT_EQ(registered[2], qualified);

    // The offered variant registers under the class name and maps the service.
    auto extra = std::dynamic_pointer_cast<BRSPlugin>(BRSClassRegistry::create("CountingPlugin"));
    vc->registerPluginWithPluginName(extra, "Extra");
    // The service name is lower-cased as a map key; lookup goes through the map to the class name,
    // so the instance stored under CountingPlugin is now extra, not first.
    EXPECT_EQ(vc->pluginsMap()->at("extra"), "CountingPlugin");
    EXPECT_EQ(vc->getCommandInstance("extra"), extra);
}

TEST(LifeCycleTest, ResignAndPauseAtOnceResumeAndActiveLater) {
    LaunchedApp launched;
    auto engine = launched.engine();
    auto& app = launched.app;
    // Running until idle and forgetting the scripts clears launch scripts, so only the life-cycle
    // scripts are compared.
    app.runUntilIdle();
    engine->page().forgetEvaluatedScripts();

    app.device().enterBackground();  // resigns first, then enters the background
    // Each event reaches the page wrapped in a try/catch that runs it through nativeEvalAndFetch
    // and logs any exception to the console.
    auto wrapped = [](const std::string& script) {
        return "try{brisel.require('brisel/exec').nativeEvalAndFetch(function(){" + script +
               "})}catch(e){console.log('exception nativeEvalAndFetch : '+e);};";
    };
    // Resign and pause are evaluated at once, before the run loop turns, in that order.
    EXPECT_EQ(engine->page().evaluatedScripts(),
              (std::vector<std::string>{wrapped("brisel.fireDocumentEvent('resign');"),
                                        wrapped("brisel.fireDocumentEvent('pause', null, true);")}));
    engine->page().forgetEvaluatedScripts();
    app.device().enterForeground();
    app.device().becomeActive();
    // Resume and active are held back until the run loop runs, then arrive in that order.
    EXPECT_TRUE(engine->page().evaluatedScripts().empty());
    app.runUntilIdle();
    EXPECT_EQ(engine->page().evaluatedScripts(),
              (std::vector<std::string>{wrapped("brisel.fireDocumentEvent('resume');"),
                                        wrapped("brisel.fireDocumentEvent('active');")}));
}

TEST(LifeCycleTest, BlankPageReloadsTheStartPageFirst) {
    LaunchedApp launched;
    auto engine = launched.engine();
    // An engine showing about:blank makes the return to the foreground reload the app URL.
    engine->url = platform::Url::parse("about:blank");
    engine->requests.clear();
    launched.app.device().enterBackground();
    launched.app.device().enterForeground();
    ASSERT_EQ(engine->requests.size(), 1u);  // the start page again, once: the URL is set now
    EXPECT_EQ(engine->requests[0].url, launched.vc()->appUrl());
    // The reload uses a 20-second timeout; afterwards checkAndReinitViewUrl returns false because
    // a URL is set.
    EXPECT_EQ(engine->requests[0].timeoutInterval, 20.0);
    EXPECT_FALSE(launched.vc()->checkAndReinitViewUrl());
    // Only no URL and exactly about:blank count as empty; a fragment makes the URL non-empty.
    EXPECT_TRUE(BRSViewController::isUrlEmpty(std::nullopt));
    EXPECT_TRUE(BRSViewController::isUrlEmpty(platform::Url::parse("about:blank")));
    EXPECT_FALSE(BRSViewController::isUrlEmpty(platform::Url::parse("about:blank#x")));
}

TEST(LifeCycleTest, TerminationEmptiesTheTemporaryFolder) {
    LaunchedApp launched;
    const std::string tmp = platform::temporaryDirectory();
    // The temporary folder must lie inside the app container, so cleaning it cannot reach other
    // files.
    ASSERT_TRUE(tmp.starts_with(launched.app.containerPath()));
    writeFile(tmp + "/a.txt", "a");
    writeFile(tmp + "/folder/nested/b.txt", "b");
    // The symlink points at the bundle; termination must remove the link itself, nested folders
    // and files, but not what the link points at.
    std::filesystem::create_symlink(launched.app.bundlePath(), tmp + "/link");
    launched.app.device().terminate();
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_TRUE(std::filesystem::exists(launched.app.bundlePath() + "/www/index.html"));  // links are not followed
}

TEST(LifeCycleTest, MemoryWarningWaitsForPendingPlugins) {
    LaunchedApp launched;
    auto vc = launched.vc();
    auto first = vc->getCommandInstance("first");
    auto qualified = vc->getCommandInstance("qualified");
    // first and second share one instance, so two pending plugins give exactly two log lines.
    first->setHasPendingOperation(true);
    qualified->setHasPendingOperation(true);
    launched.app.device().memoryWarning();
    // Each line names the plugin by its registered class name, including the qualified one.
    EXPECT_EQ(launched.app.log().count("Plugin 'CountingPlugin' has a pending operation, memory purge is delayed for "
                                       "didReceiveMemoryWarning."),
              1u);
    EXPECT_EQ(launched.app.log().count("Plugin 'TestApp.QualifiedPlugin' has a pending operation, memory purge is "
                                       "delayed for didReceiveMemoryWarning."),
              1u);
}

TEST(ViewEventsTest, PostsTheViewNotificationsAndAnswersRotation) {
    LaunchedApp launched;
    auto vc = launched.vc();
    std::vector<std::string> seen;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {BRSViewWillAppearNotification, BRSViewDidAppearNotification, BRSViewWillDisappearNotification,
                             BRSViewDidDisappearNotification, BRSViewWillLayoutSubviewsNotification,
                             BRSViewDidLayoutSubviewsNotification, BRSViewWillTransitionToSizeNotification}) {
        // Each observer records its notification name, plus the size when the notification object
        // is a Size, so the comparison also checks that only the transition carries one.
        center.addObserver(name, nullptr, [&seen, name](const platform::Notification& n) {
            std::string entry = name;
            if (auto size = n.objectAs<platform::Size>()) entry += " " + platform::toString(*size);
            seen.push_back(entry);
        });
    }
    vc->viewWillAppear(false);
    vc->viewDidAppear(false);
    vc->viewWillDisappear(false);
    vc->viewDidDisappear(false);
    vc->viewWillLayoutSubviews();
    vc->viewDidLayoutSubviews();
    vc->viewWillTransitionToSize({667, 375}, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        BRSViewWillAppearNotification, BRSViewDidAppearNotification, BRSViewWillDisappearNotification,
                        BRSViewDidDisappearNotification, BRSViewWillLayoutSubviewsNotification,
                        BRSViewDidLayoutSubviewsNotification,
                        std::string(BRSViewWillTransitionToSizeNotification) + " {667, 375}"}));
    EXPECT_TRUE(vc->shouldAutorotate());
    // No answer is given for orientation 1; the view controller leaves that decision to the
    // caller.
    EXPECT_EQ(vc->shouldAutorotateToInterfaceOrientationAnswer(1), std::nullopt);
}

TEST(TeardownTest, DisposesPluginsReleasesTheLockAndBlanksThePage) {
    LaunchedApp launched;
    auto vc = launched.vc();
    auto engine = launched.engine();
    auto plugin = vc->getCommandInstance("first");
    std::int64_t waiter = 0;
    // The view controller holds the user-agent lock from launch, so a new waiter is only queued.
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { waiter = token; });
    EXPECT_EQ(waiter, 0);  // the view controller holds the lock until its first load ends

    vc->teardown();
    EXPECT_EQ(waiter, 2);  // released through the view controller's token
    // The view controller's token returns to 0 once handed on, so no later release can pass the
    // lock again.
    EXPECT_EQ(vc->userAgentLock().token(), 0);
    EXPECT_EQ(CountingPlugin::disposals, 1);
    // Disposal detaches the plugin from the view controller, and pluginObjects is emptied
    // afterwards.
    EXPECT_EQ(plugin->viewController(), nullptr);
    // The page is blanked by loading about:blank HTML, and the web view is removed from its
    // superview.
    EXPECT_EQ(engine->htmls.back(), "about:blank");
    EXPECT_TRUE(vc->pluginObjects().empty());
    EXPECT_EQ(engine->engineWebView()->superview(), nullptr);
    EXPECT_EQ(vc->webViewEngine(), nullptr);

    // No more life-cycle handling after teardown.
    engine->page().forgetEvaluatedScripts();
    launched.app.device().enterBackground();
    EXPECT_TRUE(engine->page().evaluatedScripts().empty());
}

TEST(TeardownTest, AStartUpLeftWaitingForTheLockByAViewControllerThatIsGoneHandsItOn) {
    LaunchedApp launched;  // its view controller holds the lock until its first load ends
    // Two more wait for it: one that no longer exists, one that was torn down.
    auto gone = std::make_shared<BRSViewController>();
    gone->init();
    gone->view();
    gone.reset();
    auto tornDown = std::make_shared<BRSViewController>();
    tornDown->init();
    tornDown->view();
    tornDown->teardown();

    launched.vc()->teardown();
    // The torn-down waiter does not end up holding the lock.
    EXPECT_EQ(tornDown->userAgentLock().token(), 0);
    std::int64_t next = 0;
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { next = token; });
    // The lock ends up free, so a later acquire is granted a token at once rather than being
    // queued.
    EXPECT_NE(next, 0);
}
