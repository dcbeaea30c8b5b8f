#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/BRSPlugin.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "tests/support/BridgePage.h"

// A web-view engine for tests that has no web view behind it, only a BridgePage: evaluations are
// answered at once by the page (as the older engine does), and the page's commands are fetched by
// the command queue as soon as the page signals them (as the older engine does on a "vek"
// navigation). Made by name ("TestEngine") like the real engines.
class TestEngine : public BRSPlugin, public BRSWebViewEngineProtocol {
public:
    static constexpr const char* kClassName = "TestEngine";

    bool loadRequest(const platform::UrlRequest& request) override;
    bool loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) override;
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override;
    std::optional<platform::Url> URL() const override { return url_; }
    bool canLoadRequest(const platform::UrlRequest&) const override { return true; }
    bool initWithFrame(const platform::Rect& frame) override;
    void updateWithInfo(const BRSWebViewEngineInfo&) override {}
    std::shared_ptr<platform::View> engineWebView() const override { return webView_; }

    BridgePage& page() { return page_; }
    const std::vector<platform::UrlRequest>& loadedRequests() const { return requests_; }
    const std::vector<std::string>& loadedHTML() const { return html_; }

private:
    void fetchCommands();

    BridgePage page_;
    std::shared_ptr<platform::View> webView_;
    std::optional<platform::Url> url_;
    std::vector<platform::UrlRequest> requests_;
    std::vector<std::string> html_;
};

// Registers TestEngine with the class registry.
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
