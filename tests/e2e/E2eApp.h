#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSPluginResult.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSViewController.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestPlugins.h"

namespace e2e {

// The page of the end-to-end tests: the real bridge script, and listeners that record what the
// native side does to the page.
inline std::string testPage() {
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>E2E</title></head><body>
<script src="brisel.js"></script>
<script>
  window.ready = false;
  window.events = [];
  window.opened = null;
  document.addEventListener('deviceready', function () { window.ready = true; });
  ['resign', 'pause', 'resume', 'active'].forEach(function (type) {
    document.addEventListener(type, function () { window.events.push(type); });
  });
  function handleOpenURL(url) { window.opened = url; }
  function bytesOf(buffer) { return Array.prototype.slice.call(new Uint8Array(buffer)); }
</script>
</body></html>
)";
}

inline std::string readSourceFile(const std::string& relativePath) {
    std::ifstream in(std::string(BRS_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "echo" for byte buffers: answers a byte-buffer argument as a byte buffer (the shared echo plugin
// answers its argument as a plain message, which cannot carry bytes).
class BytesEchoPlugin : public BRSPlugin {
public:
    static constexpr const char* kClassName = "E2eBytesEchoPlugin";
    const ActionTable& actionTable() const override {
        static const ActionTable table{action("echo", &BytesEchoPlugin::echo)};
        return table;
    }
    void echo(const BRSInvokedUrlCommand& command) {
        const platform::Json argument = command.argumentAtIndex(0);
        auto result = argument.is_binary()
                          ? BRSPluginResult::resultWithStatusMessageAsArrayBuffer(BRSCommandStatusOK, argument.get_binary())
                          : BRSPluginResult::resultWithStatus(BRSCommandStatusError);
        if (auto delegate = commandDelegate()) delegate->sendPluginResult(*result, command.callbackId());
    }
};

// One app on the real engine for a whole test suite: the template page with the real bridge
// script, the test plugins "Echo", "BytesEcho" and "Keep", and the console and opened-URL plugins,
// on the engine named (either kind).
class App {
public:
    // `engine`: the engine class named in the configuration; `configure` adds to the app before launch.
    explicit App(const std::string& engine, const std::function<void(AppHarness&)>& configure = {}) {
        harness_.registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine")
            .preference("BriselWebViewEngine", engine)
            .feature("Echo", EchoPlugin::kClassName)
            .feature("Keep", KeepCallbackPlugin::kClassName)
            .feature("BytesEcho", BytesEchoPlugin::kClassName)
            .feature("Console", "BRSLogger")
            .feature("HandleOpenUrl", "BRSHandleOpenURL", true)
            .www("index.html", testPage())
            .www("brisel.js", readSourceFile("app/www/brisel.js"))
            .beforeLaunch([] {
                registerTestPlugins();
                BRSClassRegistry::registerClass<BytesEchoPlugin>(BytesEchoPlugin::kClassName);
                platform::setClock(nullptr);  // the engine runs in real time
                platform::installWebKitGtkBackend();
            });
        if (configure) configure(harness_);
        harness_.launch();
    }

    AppHarness& harness() { return harness_; }
    std::shared_ptr<BRSWebViewEngineProtocol> engine() {
        auto controller = harness_.viewController();
        return controller ? controller->webViewEngine() : nullptr;
    }

    // Evaluates `expression` in the page through the engine and gives its value, carried as JSON
    // text (so both engines answer alike); nullopt when no answer came in time.
    std::optional<platform::Json> evaluate(const std::string& expression,
                                           std::chrono::milliseconds limit = e2e::kEventLimit) {
        std::optional<platform::Json> result;
        bool answered = false;
        engine()->evaluateJavaScript("JSON.stringify(" + expression + ")",
                                     [&](const platform::Json& value, const std::optional<platform::Error>&) {
                                         answered = true;
                                         if (value.is_string()) result = platform::parseJson(value.get<std::string>());
                                     });
        if (!waitFor([&] { return answered; }, limit)) return std::nullopt;
        return result;
    }

    // Waits until `expression` is true in the page.
    bool waitForPage(const std::string& expression, std::chrono::milliseconds limit = e2e::kEventLimit) {
        return waitFor(
            [&] {
                auto value = evaluate("!!(" + expression + ")", limit);
                return value && *value == true;
            },
            limit);
    }

private:
    AppHarness harness_;
};

// A fixture that shares one app (one web view) between the cases of a suite.
template <const char* Engine>
class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!whyNoEngine().empty()) return;
        app_ = new App(Engine);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override {
        if (auto why = whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        watchdog_ = std::make_unique<Watchdog>();
        ASSERT_TRUE(app().waitForPage("window.ready")) << "deviceready did not fire";
    }
    void TearDown() override {
        watchdog_.reset();
        if (HasFailure() && app_) {
            for (const auto& line : app_->harness().log().lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
        }
    }

    static App& app() { return *app_; }

    static inline App* app_ = nullptr;
    std::unique_ptr<Watchdog> watchdog_;
};

}  // namespace e2e
