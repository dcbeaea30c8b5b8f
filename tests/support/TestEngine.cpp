/*
 * Implements the test engine and the TestShell around it. Page signals reach the shell's command
 * queue through the trigger set in initWithFrame, while evaluations go straight to the BridgePage.
 * TestShell registers the test classes, builds an initialised view controller, installs the engine
 * and maps the four test services.
 */
#include "tests/support/TestEngine.h"

#include "platform/ui/View.h"
#include "shell/BRSClassRegistry.h"
#include "shell/internal/BRSCommandDelegateImpl.h"
#include "shell/internal/BRSCommandQueue.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/TestPlugins.h"

bool TestEngine::initWithFrame(const platform::Rect& frame) {
    webView_ = std::make_shared<platform::View>(frame);
    // Without this trigger, commands the page queues would never be fetched by the shell.
    page_.setTrigger([this] { fetchCommands(); });
    return true;
}

bool TestEngine::loadRequest(const platform::UrlRequest& request) {
    requests.push_back(request);
    // A request without a URL clears the address.
    url = request.url;
    return true;
}

bool TestEngine::loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) {
    htmls.push_back(html);
    url = baseURL;
    return true;
}

void TestEngine::evaluateJavaScript(const std::string& script, EvaluationCompletion completion) {
    // The page answers synchronously, so the completion never gets an error.
    platform::Json result = page_.evaluate(script);
    if (completion) completion(result, std::nullopt);
}

void TestEngine::fetchCommands() {
    auto viewController = this->viewController();
    // A signal that comes before the engine is attached to a view controller is dropped.
    auto queue = viewController ? viewController->commandQueue() : nullptr;
    if (queue) queue->fetchCommandsFromJs();
}

void registerTestEngine() {
    BRSClassRegistry::registerClass<TestEngine>(TestEngine::kClassName);
    BRSClassRegistry::registerClass<RefusingEngine>(RefusingEngine::kClassName);
}

TestShell::TestShell() {
    registerTestPlugins();
    viewController = std::make_shared<BRSViewController>();
    viewController->init();
    engine = std::make_shared<TestEngine>();
    static_cast<void>(engine->initWithFrame(platform::Rect{}));  // always true
    viewController->setWebViewEngine(engine);
    viewController->registerPlugin(engine, TestEngine::kClassName);
    map("echo", EchoPlugin::kClassName);
    map("keep", KeepCallbackPlugin::kClassName);
    map("slow", SlowPlugin::kClassName);
    map("throwing", ThrowingPlugin::kClassName);
}

TestShell::~TestShell() {
    if (viewController) viewController->teardown();
}

// This overwrites any class already mapped to that service.
void TestShell::map(const std::string& service, const std::string& className) {
    (*viewController->pluginsMap())[service] = className;
}

BRSCommandQueue& TestShell::queue() { return *viewController->commandQueue(); }

BRSCommandDelegateImpl& TestShell::delegate() {
    // The cast is unchecked, so the shell's delegate must be a BRSCommandDelegateImpl.
    return static_cast<BRSCommandDelegateImpl&>(*viewController->commandDelegate());
}
