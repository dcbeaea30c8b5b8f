#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "tests/support/BridgePage.h"

// The web-view engine of tests: it has no web view behind it, only a BridgePage. Evaluations are
// answered at once by the page (as the older engine does), and the page's commands are fetched by
// the command queue as soon as the page signals them (as the older engine does on a "vek"
// navigation). It records what it is asked to load; the page records what it evaluates. Made by
// name ("TestEngine") like the real engines.
class TestEngine : public BRSPlugin, public BRSWebViewEngineProtocol {
public:
    static constexpr const char* kClassName = "TestEngine";

    bool loadRequest(const platform::UrlRequest& request) override;
    bool loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) override;
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override;
    std::optional<platform::Url> URL() const override { return url; }
    bool canLoadRequest(const platform::UrlRequest&) const override { return true; }
    void pluginInitialize() override { ++initializeCount; }
    bool initWithFrame(const platform::Rect& frame) override;
    void updateWithInfo(const BRSWebViewEngineInfo&) override {}
    std::shared_ptr<platform::View> engineWebView() const override { return webView_; }

    BridgePage& page() { return page_; }

    std::vector<platform::UrlRequest> requests;  // what loadRequest was asked to load, in order
    std::vector<std::string> htmls;              // the same for loadHTMLString
    int initializeCount = 0;
    std::optional<platform::Url> url;            // the page's address: the last one loaded, unless a test sets it

private:
    void fetchCommands();

    BridgePage page_;
    std::shared_ptr<platform::View> webView_;
};

// The test engine that can load no request, so that the shell takes another.
class RefusingEngine : public TestEngine {
public:
    static constexpr const char* kClassName = "RefusingEngine";
    bool canLoadRequest(const platform::UrlRequest&) const override { return false; }
};

// Registers TestEngine and RefusingEngine with the class registry.
void registerTestEngine();

class BRSCommandDelegateImpl;
class BRSCommandQueue;
class BRSViewController;

// A view controller that is initialised but not launched (no view, no config.xml), with a
// TestEngine as its engine and the test plugins mapped under the services "echo", "keep", "slow"
// and "throwing". Registers the test classes. For unit tests of the bridge; tests of a launched
// app use the AppHarness.
struct TestShell {
    TestShell();
    ~TestShell();
    TestShell(const TestShell&) = delete;
    TestShell& operator=(const TestShell&) = delete;

    void map(const std::string& service, const std::string& className);
    BridgePage& page() { return engine->page(); }
    BRSCommandQueue& queue();
    BRSCommandDelegateImpl& delegate();

    std::shared_ptr<BRSViewController> viewController;
    std::shared_ptr<TestEngine> engine;
};

// A test with a TestShell of its own on a manual clock, the log captured from the shell's start.
class TestShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(clock);
        shell = std::make_unique<TestShell>();
        log.clear();
    }
    void TearDown() override {
        shell.reset();
        platform::waitForGlobalQueue();
        platform::setClock(nullptr);
    }

    BridgePage& page() { return shell->page(); }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::LogCapture log;
    std::unique_ptr<TestShell> shell;
};
