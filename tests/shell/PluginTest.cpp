/*
 * Tests the BRSPlugin base class using RecordingPlugin, which is registered with BRSClassRegistry
 * in SetUp and records the name of each hook that runs. Posting notifications on the default
 * center shows which ones reach which hooks. A reset reaches a plugin only when it carries that
 * plugin's engine web view, or when the plugin has no engine. Further tests show that the links to
 * the view controller, command delegate and engine are weak and that dispose clears only the first
 * two. The remaining tests cover resources looked up in a bundle named after the class and the
 * brs_scrollView helper.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Bundle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/WebView.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPlugin.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEngine.h"

namespace {

// Records which hooks ran.
class RecordingPlugin : public BRSPlugin {
public:
    RecordingPlugin() = default;
    void onAppTerminate() override { hooks.push_back("terminate"); }
    void onMemoryWarning() override { hooks.push_back("memory"); }
    void onReset() override { hooks.push_back("reset"); }
    // The base handler runs first, then the hook is recorded, so the test checks both that the
    // call is routed and that the base does not block it.
    void handleOpenURL(const platform::Notification& n) override {
        BRSPlugin::handleOpenURL(n);
        hooks.push_back("openURL");
    }
    void handleOpenURLWithApplicationSourceAndAnnotation(const platform::Notification& n) override {
        BRSPlugin::handleOpenURLWithApplicationSourceAndAnnotation(n);
        hooks.push_back("openURLWithSource");
    }
    std::vector<std::string> hooks;
};

// Creation goes through the registry by class name, which returns the base type, hence the cast. A
// null engine gives a plugin that is not tied to any web view.
std::shared_ptr<RecordingPlugin> makePlugin(const std::shared_ptr<BRSWebViewEngineProtocol>& engine) {
    auto plugin = std::dynamic_pointer_cast<RecordingPlugin>(BRSClassRegistry::create("RecordingPlugin"));
    plugin->initWithWebViewEngine(engine);
    return plugin;
}

void post(const std::string& name, std::shared_ptr<void> object = nullptr) {
    platform::NotificationCenter::defaultCenter().post(name, std::move(object));
}

}  // namespace

class PluginTest : public ::testing::Test {
protected:
    // The class must be registered before makePlugin looks it up by name, and each test gets a
    // fresh TestShell with its own engine and view controller.
    void SetUp() override {
        BRSClassRegistry::registerClass<RecordingPlugin>("RecordingPlugin");
        shell = std::make_unique<TestShell>();
    }
    void TearDown() override { shell.reset(); }
    std::shared_ptr<platform::View> engineView() { return shell->engine->engineWebView(); }

    std::unique_ptr<TestShell> shell;
};

// The open-URL notification carries a plain string, not a URL, and the hook still runs. Hooks are
// recorded in posting order.
TEST_F(PluginTest, NotificationsDriveTheHooks) {
    auto plugin = makePlugin(shell->engine);
    post(platform::UIApplicationWillTerminateNotification);
    post(platform::UIApplicationDidReceiveMemoryWarningNotification);
    post(BRSPluginHandleOpenURLNotification, std::make_shared<std::string>("not a URL"));
    post(BRSPluginHandleOpenURLWithAppSourceAndAnnotationNotification);
    post(BRSPluginResetNotification, engineView());
    EXPECT_EQ(plugin->hooks, (std::vector<std::string>{"terminate", "memory", "openURL", "openURLWithSource", "reset"}));
}

// A reset for an unrelated view is ignored by the plugin with an engine but accepted by the one
// without. The engine's own view reaches both.
TEST_F(PluginTest, ResetsCountOnlyForTheEnginesWebView) {
    auto plugin = makePlugin(shell->engine);
    auto unfiltered = makePlugin(nullptr);
    post(BRSPluginResetNotification, std::make_shared<platform::View>());
    EXPECT_TRUE(plugin->hooks.empty());
    EXPECT_EQ(unfiltered->hooks, std::vector<std::string>{"reset"});
    post(BRSPluginResetNotification, engineView());
    EXPECT_EQ(plugin->hooks, std::vector<std::string>{"reset"});
    EXPECT_EQ(unfiltered->hooks, (std::vector<std::string>{"reset", "reset"}));
}

// Passes if posting after destruction neither crashes nor calls into the freed plugin; there is
// nothing left to inspect.
TEST_F(PluginTest, ADestroyedPluginHearsNothing) {
    auto plugin = makePlugin(shell->engine);
    std::weak_ptr<RecordingPlugin> weak = plugin;
    plugin.reset();
    EXPECT_TRUE(weak.expired());
    post(platform::UIApplicationWillTerminateNotification);
    post(BRSPluginResetNotification, engineView());
}

// Registration sets the view controller and command delegate links. dispose clears those two while
// the engine and its web view stay reachable.
TEST_F(PluginTest, DisposeCutsTheShellLinksButKeepsTheEngine) {
    auto plugin = makePlugin(shell->engine);
    shell->viewController->registerPlugin(plugin, "RecordingPlugin");
    EXPECT_EQ(plugin->viewController(), shell->viewController);
    EXPECT_EQ(plugin->commandDelegate(), shell->viewController->commandDelegate());

    plugin->dispose();
    EXPECT_EQ(plugin->viewController(), nullptr);
    EXPECT_EQ(plugin->commandDelegate(), nullptr);
    EXPECT_EQ(plugin->webViewEngine(), shell->engine);
    EXPECT_EQ(plugin->webView(), engineView());
}

// Destroying the shell leaves the plugin holding nothing, which shows each link is weak rather
// than owning.
TEST_F(PluginTest, TheLinksAreWeak) {
    auto plugin = makePlugin(shell->engine);
    shell->viewController->registerPlugin(plugin, "RecordingPlugin");
    shell.reset();  // the view controller, its delegate and the engine go away
    EXPECT_EQ(plugin->viewController(), nullptr);
    EXPECT_EQ(plugin->commandDelegate(), nullptr);
    EXPECT_EQ(plugin->webViewEngine(), nullptr);
    EXPECT_EQ(plugin->webView(), nullptr);
}

// Lookups use "<class name>.bundle" under the main bundle. Before that folder exists, both lookups
// give nullopt. Once it exists, a missing string key comes back as the key itself, and an image is
// found with or without its ".png" extension.
TEST_F(PluginTest, ResourcesComeFromTheBundleNamedAfterTheClass) {
    const std::string root = makeTemporaryFolder();
    writeFile(root + "/Info.plist", "");
    platform::Bundle::setMain(root);
    auto plugin = makePlugin(shell->engine);
    EXPECT_EQ(plugin->pluginLocalizedString("greeting"), std::nullopt);
    EXPECT_EQ(plugin->pluginImageResource("icon"), std::nullopt);

    writeFile(root + "/RecordingPlugin.bundle/Base.lproj/Localizable.strings", "\"greeting\" = \"hello\";\n");
    writeFile(root + "/RecordingPlugin.bundle/icon.png", "png");
    EXPECT_EQ(plugin->pluginLocalizedString("greeting"), "hello");
    EXPECT_EQ(plugin->pluginLocalizedString("other"), "other");  // no default value: the key
    EXPECT_EQ(plugin->pluginImageResource("icon"), root + "/RecordingPlugin.bundle/icon.png");
    EXPECT_EQ(plugin->pluginImageResource("icon.png"), root + "/RecordingPlugin.bundle/icon.png");
    removeFolder(root);
}

// Only web views yield a scroll view. A plain view, a null pointer and even a ScrollView itself
// give nullptr.
TEST_F(PluginTest, OnlyWebViewsHaveAScrollView) {
    EXPECT_EQ(brs_scrollView(std::make_shared<platform::View>()), nullptr);
    EXPECT_EQ(brs_scrollView(std::make_shared<platform::ScrollView>()), nullptr);  // is one, has none of its own
    EXPECT_EQ(brs_scrollView(nullptr), nullptr);

    auto legacy = platform::LegacyWebView::create(platform::Rect{});
    ASSERT_NE(legacy->scrollView(), nullptr);
    EXPECT_EQ(brs_scrollView(legacy), legacy->scrollView());
    auto modern = platform::WebView::create(platform::Rect{});
    ASSERT_NE(modern, nullptr);
    EXPECT_EQ(brs_scrollView(modern), modern->scrollView());
}
