// The real backend of both web view kinds, below the shell: what the engines rely on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/UrlLoading.h"
#include "platform/core/UserDefaults.h"
#include "platform/web-gtk/GlibRunLoopPump.h"
#include "platform/web-gtk/ScriptValues.h"
#include "platform/web-gtk/WebKitGtkContext.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/WebView.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/LoopbackServer.h"
#include "tests/support/AppHarness.h"

using namespace platform;

namespace {

// Records each navigation delegate call in order, as a short event name. `allow` decides every
// policy; it allows everything by default, and tests replace it to refuse chosen URLs.
struct NavigationRecorder : WebViewNavigationDelegate {
    std::vector<std::string> events;
    std::vector<NavigationAction> actions;
    std::vector<Error> errors;
    std::shared_ptr<Navigation> started, finished;
    std::function<bool(const NavigationAction&)> allow = [](const NavigationAction&) { return true; };

    // Each action is recorded before it is decided, so refused actions appear in `actions` too.
    // The handler is answered before the method returns.
    void decidePolicyForNavigationAction(WebView&, const NavigationAction& action, PolicyDecisionHandler handler) override {
        actions.push_back(action);
        handler(allow(action) ? NavigationActionPolicy::Allow : NavigationActionPolicy::Cancel);
    }
    void didStartProvisionalNavigation(WebView&, const std::shared_ptr<Navigation>& navigation) override {
        events.push_back("start");
        // Keeps the latest handle so tests can compare it with the one the load call returned.
        started = navigation;
    }
    void didFinishNavigation(WebView&, const std::shared_ptr<Navigation>& navigation) override {
        events.push_back("finish");
        finished = navigation;
    }
    void didFailProvisionalNavigation(WebView&, const std::shared_ptr<Navigation>&, const Error& error) override {
        events.push_back("fail-provisional");
        // Both failure kinds append to the same error list, and `events` tells which kind came
        // first.
        errors.push_back(error);
    }
    void didFailNavigation(WebView&, const std::shared_ptr<Navigation>&, const Error& error) override {
        events.push_back("fail");
        errors.push_back(error);
    }
};

// Keeps every script message in the order it arrived.
struct MessageRecorder : ScriptMessageHandler {
    std::vector<ScriptMessage> messages;
    void didReceiveScriptMessage(UserContentController&, ScriptMessage message) override {
        messages.push_back(std::move(message));
    }
};

// A value's JSON text with the kind of each number marked (u unsigned, i signed, f double): the JSON
// value type takes 1 and 1.0, and 1 and 1u, for equal, and its text does not tell 1 and 1u apart.
std::string typedText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_unsigned: return value.dump() + "u";
    case Json::value_t::number_integer: return value.dump() + "i";
    case Json::value_t::number_float: return value.dump() + "f";
    case Json::value_t::array: {
        std::string text;
        // Commas go between elements only: an empty `text` marks the first element.
        for (const auto& element : value) text += (text.empty() ? "" : ",") + typedText(element);
        return "[" + text + "]";
    }
    case Json::value_t::object: {
        std::string text;
        for (const auto& [key, member] : value.items())
            text += (text.empty() ? "" : ",") + Json(key).dump() + ":" + typedText(member);
        return "{" + text + "}";
    }
    default: return value.dump();
    }
}

// Numbers at every edge of their JSON text's reading: -0, fractions, whole numbers around 2^53 (where
// the engine's text starts to round them), 2^63 and 2^64 (where the reader's integers end), 1e21 (where
// the text takes an exponent), and the extremes.
constexpr const char* kEdgeNumbers =
    "[0, -0, 1, -1, 0.5, -2.5e-7, 123.456, 2 ** 53 - 1, -(2 ** 53 - 1), 2 ** 53, 2 ** 53 + 1, -(2 ** 53), "
    "2 ** 53 + 2, 2 ** 62, -(2 ** 62), 2 ** 63 - 1024, 2 ** 63, -(2 ** 63), -(2 ** 63 - 1024), 2 ** 64 - 2048, "
    "2 ** 64, -(2 ** 64), 1e16, 1e19, -1e19, 123456789012345680000, 1e21 - 65536, 1e21, -1e21, 1.5e300, "
    "Number.MAX_VALUE, -Number.MAX_VALUE, Number.MIN_VALUE, -Number.MIN_VALUE, NaN, Infinity]";

// Answers the panels as a user would: confirm says yes, prompt gives its default text reversed.
struct PanelAnswerer : WebViewUIDelegate {
    // Holds each panel as "kind:message", in the order the page opened them.
    std::vector<std::string> shown;
    void runJavaScriptAlertPanel(WebView&, const std::string& message, const FrameInfo&,
                                 AlertPanelCompletion completion) override {
        shown.push_back("alert:" + message);
        // Each completion is called before the method returns, so the page's script continues at
        // once.
        completion();
    }
    void runJavaScriptConfirmPanel(WebView&, const std::string& message, const FrameInfo&,
                                   ConfirmPanelCompletion completion) override {
        shown.push_back("confirm:" + message);
        completion(true);
    }
    void runJavaScriptTextInputPanel(WebView&, const std::string& prompt, const std::optional<std::string>& text,
                                     const FrameInfo&, TextInputPanelCompletion completion) override {
        shown.push_back("prompt:" + prompt);
        // Dereferences the default text directly. The test's prompt supplies "abc", and the page
        // gets back "cba".
        completion(std::string(text->rbegin(), text->rend()));
    }
};

// `asked` holds every URL the delegate was asked about. Only URLs beginning with "vek:" are
// refused; a request without a URL is treated as "" and allowed.
struct LegacyRecorder : LegacyWebViewDelegate {
    std::vector<std::string> events;
    std::vector<std::string> asked;
    std::optional<bool> shouldStartLoadWithRequest(LegacyWebView&, const std::shared_ptr<const UrlRequest>& request,
                                                   LegacyNavigationType) override {
        const std::string url = request->url ? request->url->absoluteString() : "";
        asked.push_back(url);
        return url.rfind("vek:", 0) != 0;
    }
    void webViewDidStartLoad(LegacyWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(LegacyWebView&) override { events.push_back("finish"); }
    void didFailLoadWithError(LegacyWebView&, const Error& error) override {
        // The failure event carries the error code, for example "fail 103".
        events.push_back("fail " + std::to_string(error.code));
    }
};

// A loopback TCP server that takes connections and never answers.
class SilentServer {
public:
    // The port in the address is left at zero, so the kernel picks a free port and getsockname
    // reads it back. Nothing ever accepts or reads from the socket. The kernel still completes up
    // to the backlog of connections, so a client connects and then waits for a reply that never
    // comes.
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 8);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // Closing the listening socket drops the connections that were queued.
    ~SilentServer() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The base URL for pages loaded from strings. It is an https origin that is not one of the app's
// own file pages, so it serves as the outside page in the routed-scheme test.
const std::optional<Url> kBase = Url::parse("https://game.example/index.html");

class WebKitBackendTest : public ::testing::Test {
protected:
    // The suite resets process state once, and installs the backend only when an engine exists.
    // SetUp skips every test otherwise, so no test runs without the backend.
    static void SetUpTestSuite() {
        resetProcessState();
        if (!e2e::whyNoEngine().empty()) return;
        installWebKitGtkBackend();
    }
    // Resets again so that suites run later in the same process start from a clean state.
    static void TearDownTestSuite() { resetProcessState(); }

    void SetUp() override {
        if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        // The watchdog is created only after the skip check and lasts for one test; TearDown
        // destroys it.
        watchdog_ = std::make_unique<e2e::Watchdog>();
    }
    void TearDown() override { watchdog_.reset(); }

    std::unique_ptr<e2e::Watchdog> watchdog_;
};

TEST_F(WebKitBackendTest, NewerKindLoadsEvaluatesAndTellsFramesApart) {
    WebViewConfiguration configuration;
    auto messages = std::make_shared<MessageRecorder>();
    // The handler is registered on the configuration before the view is made, so the page's first
    // script can already post to "probe".
    configuration.userContentController->addScriptMessageHandler(messages, "probe");
    auto view = WebView::create(Rect{0, 0, 320, 480}, configuration);
    // Confirms the view runs on the real backend and not a simulated one.
    ASSERT_TRUE(std::dynamic_pointer_cast<WebKitGtkBackend>(view->backend()));
    auto navigation = std::make_shared<NavigationRecorder>();
    view->setNavigationDelegate(navigation);

    auto handle = view->loadHTMLString(
        "<title>T</title><script>webkit.messageHandlers.probe.postMessage({top:'\\u2028\"x\"'});</script>"
        "<iframe srcdoc=\"<script>webkit.messageHandlers.probe.postMessage('sub')</script>\"></iframe>",
        kBase);
    // Waits for both the finish and two messages, without assuming which comes first.
    ASSERT_TRUE(e2e::waitFor([&] { return navigation->finished && messages->messages.size() >= 2; }));
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(navigation->started, handle);
    EXPECT_EQ(navigation->finished, handle);
    ASSERT_FALSE(navigation->actions.empty());
    // The first policy action is for the load's own request, and its type is Other.
    EXPECT_EQ(navigation->actions[0].request, handle->request());
    EXPECT_EQ(navigation->actions[0].navigationType, NavigationType::Other);
    // After a string load, the view reports the base URL it was given.
    EXPECT_EQ(view->URL()->absoluteString(), kBase->absoluteString());
    EXPECT_EQ(view->title(), "T");

    ASSERT_EQ(messages->messages.size(), 2u);
    EXPECT_EQ(messages->messages[0].body, (Json{{"top", "\u2028\"x\""}}));
    EXPECT_TRUE(messages->messages[0].frameInfo.isMainFrame);
    EXPECT_EQ(messages->messages[1].body, "sub");
    EXPECT_FALSE(messages->messages[1].frameInfo.isMainFrame);

    // The top frame's mark holds across garbage collections (messages over many turns).
    messages->messages.clear();
    // Sends 150 messages, one per timer turn, and allocates 20000 objects before each so that
    // garbage collections happen between them. Every message must still be marked as coming from
    // the main frame.
    view->evaluateJavaScript("(function send(i) { if (i === 150) return; var garbage = [];"
                             "  for (var k = 0; k < 20000; k++) garbage.push({k: k});"
                             "  webkit.messageHandlers.probe.postMessage(i); setTimeout(function () { send(i + 1); }, 0);"
                             "})(0)");
    // Allows 60 seconds, because the allocations make this loop slow.
    ASSERT_TRUE(e2e::waitFor([&] { return messages->messages.size() == 150; }, std::chrono::seconds(60)));
    EXPECT_TRUE(std::all_of(messages->messages.begin(), messages->messages.end(),
                            [](const ScriptMessage& m) { return m.frameInfo.isMainFrame; }));
    // The messages count i from 0, so the 150th carries 149.
    EXPECT_EQ(messages->messages.back().body, 149);

    struct Case {
        std::string script;
        Json value;
        bool error;
    };
    // An undefined result and a function both read as null. A thrown error reads as null with the
    // error flag set. In the first script, 'b\\\\' in C++ becomes 'b\\' in the script, which is
    // the string b\.
    const std::vector<Case> cases = {
        {"({a: [1, 'b\\\\', null], c: true})", Json{{"a", {1, "b\\", nullptr}}, {"c", true}}, false},
        {"'\\u00e9\\u2028'", "\u00e9\u2028", false},
        {"undefined", nullptr, false},
        {"(function(){})", nullptr, false},
        {"throw new Error('x')", nullptr, true},
    };
    for (const auto& c : cases) {
        std::optional<std::pair<Json, bool>> result;
        view->evaluateJavaScript(c.script, [&](const Json& value, const std::optional<Error>& error) {
            result = std::make_pair(value, error.has_value());
        });
        // Checks that the completion has not run by the time evaluateJavaScript returns.
        EXPECT_FALSE(result) << "the completion runs on a later turn";
        ASSERT_TRUE(e2e::waitFor([&] { return result.has_value(); })) << c.script;
        EXPECT_EQ(result->first, c.value) << c.script;
        EXPECT_EQ(result->second, c.error) << c.script;
    }
}

// A script message reads as its JSON text reads through parseJson, whatever its shape: compared
// with the same value returned by an evaluation, which crosses to this process the same way and is
// read through its JSON text. The engine's transfer reads every slot of a sparse array (some 0.75 us
// each here), so the longest arrays are left to ScriptValueReadingTest below.
TEST_F(WebKitBackendTest, ScriptMessagesReadAsTheirJsonTextReads) {
    WebViewConfiguration configuration;
    auto messages = std::make_shared<MessageRecorder>();
    configuration.userContentController->addScriptMessageHandler(messages, "probe");
    auto view = WebView::create(Rect{0, 0, 320, 480}, configuration);
    auto navigation = std::make_shared<NavigationRecorder>();
    view->setNavigationDelegate(navigation);
    // Waits for the page to finish before evaluating, so both readings run in the same loaded
    // page.
    view->loadHTMLString("<p>values</p>", kBase);
    ASSERT_TRUE(e2e::waitFor([&] { return navigation->finished != nullptr; }));

    const std::vector<std::string> cases = {
        "['id', 'Echo', 'echo', [1, -2, 0.5, -0, 1e16, -1e19, 2 ** 64, 1e21, 5e-324, NaN, -Infinity]]",
        "['LOG', [2 ** 62, 2 ** 63, -(2 ** 63)]]",
        kEdgeNumbers,
        "({n: -(2 ** 62), m: [2 ** 53 + 2]})",
        "[true, false, null, undefined, [1, , 3], {a: undefined, b: [undefined], c: null}, {}, []]",
        "[{2: 'two', 1: 'one', z: 'z'}, {length: 4294967295}]",
        "['x'.repeat(300), 'y'.repeat(300) + '\\u00e9', 'z'.repeat(300) + '\\ud800', "
        "'w'.repeat(299) + '\\ud83d\\ude00', '\\u00e9'.repeat(300)]",
        "['a\\ud800b', '\\udfff', {'\\ud800': 1}, 'caf\\u00e9 \\u2028 \\ud83d\\ude00', 'nul\\u0000in', '\"\\\\\\n']",
        "[({get g() { return 5; }, v: 1})]",
        "[new Date(0), new Map([[1, 2]]), new String('s'), new Number(3), /re/g, new Uint8Array([1, 2]), 1n]",
        "(function () { var x = {k: [1]}; return [x, x, {y: x}]; })()",
        "(function () { var a = [1]; a.push(a); return a; })()",
        "(function () { var o = {a: {}}; o.a.back = o; return ['x', o]; })()",
        "(function () { var v = []; for (var i = 1; i < 512; i++) v = [v]; return v; })()",
        "(function () { var v = []; for (var i = 1; i < 513; i++) v = [v]; return v; })()",
        "(function () { var a = []; a.length = 1100000; a[5] = 'five'; return a; })()",
        "['x', new Array(1100000).fill(7)]",
    };
    // Captures the log so that the lines written while a message is read can be compared with
    // those written while the same value is read as an evaluation result.
    LogCapture log;
    for (const auto& expression : cases) {
        messages->messages.clear();
        // Posts the value as a script message. The trailing "; 0" makes the evaluation's own
        // result a plain number.
        view->evaluateJavaScript("webkit.messageHandlers.probe.postMessage(" + expression + "); 0");
        ASSERT_TRUE(e2e::waitFor([&] { return !messages->messages.empty(); })) << expression;
        // The message's log lines are taken and cleared before the evaluation, so each side's
        // lines are compared on their own.
        const auto messageLog = log.lines();
        log.clear();
        std::optional<Json> evaluated;
        view->evaluateJavaScript(expression, [&](const Json& value, const std::optional<Error>&) { evaluated = value; });
        ASSERT_TRUE(e2e::waitFor([&] { return evaluated.has_value(); })) << expression;
        // Comparing typed text shows a difference between 1, 1u and 1.0 that a plain Json
        // comparison would hide.
        EXPECT_EQ(typedText(messages->messages[0].body), typedText(*evaluated)) << expression;
        EXPECT_EQ(messageLog, log.lines()) << expression;
        log.clear();
    }
}

// The direct reading on values made in a context of its own, with the JSON text the engine writes
// for the same value as the reference: it takes plain data, and gives up (the message is then read
// through its JSON text) on anything else, at once and without setting memory aside for what the
// page only claims, such as a sparse array's length.
TEST(ScriptValueReadingTest, HostileValuesAreLeftToTheJsonReading) {
    // Creates a JavaScriptCore context with no web view around it; it is released at the end of
    // the test.
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    // JSEvaluateScript returns null when the script throws, because no exception slot is passed.
    auto valueOf = [&](const std::string& script) {
        JSStringRef text = JSStringCreateWithUTF8CString(script.c_str());
        JSValueRef value = JSEvaluateScript(context, text, nullptr, nullptr, 0, nullptr);
        JSStringRelease(text);
        return value;
    };
    // Writes the value as JSON text with no indent, and returns nothing when the engine cannot
    // write it. The text is then read through parseJson and given the same typed form as the
    // direct reading.
    auto jsonTextOf = [&](JSValueRef value) -> std::optional<std::string> {
        JSStringRef text = JSValueCreateJSONString(context, value, 0, nullptr);
        if (!text) return std::nullopt;
        std::string utf8(JSStringGetMaximumUTF8CStringSize(text), '\0');
        // The buffer is sized by the maximum UTF-8 size. It is then cut to the bytes actually
        // written, minus the trailing NUL that the count includes.
        utf8.resize(JSStringGetUTF8CString(text, utf8.data(), utf8.size()) - 1);
        JSStringRelease(text);
        auto parsed = parseJson(utf8);
        return parsed ? std::optional<std::string>(typedText(*parsed)) : std::nullopt;
    };

    // These are values the direct reading must accept. They include a 512-deep array (the loop
    // wraps the empty array 511 times), shared but acyclic references, and an array with an extra
    // named property, which the JSON text also leaves out.
    const std::vector<std::string> taken = {
        "['id', 'Echo', 'echo', [1, -2, 0.5, -0, 1e16, -1e19, 2 ** 64, 1e21, 5e-324, NaN, -Infinity]]",
        kEdgeNumbers,
        "[true, null, undefined, [1, , 3], {a: undefined, b: [undefined], '': 'empty key'}, 'caf\\u00e9 \\ud83d\\ude00']",
        "(function () { var x = {k: [1]}; return [x, x, {y: x}]; })()",
        "(function () { var a = ['x']; a.extra = 1; return a; })()",
        "(function () { var v = []; for (var i = 1; i < 512; i++) v = [v]; return v; })()",
    };
    for (const auto& script : taken) {
        JSValueRef value = valueOf(script);
        ASSERT_TRUE(value) << script;
        // Each value must be read directly and must match its JSON-text reading exactly, including
        // the kind of each number.
        auto direct = readScriptValue(context, value);
        ASSERT_TRUE(direct) << script;
        EXPECT_EQ(std::optional<std::string>(typedText(*direct)), jsonTextOf(value)) << script;
    }

    // A number alone (a message or a result that is no container) reads the same way.
    JSCContext* valueContext = jsc_context_new();
    JSCValue* numbers = jsc_context_evaluate(valueContext, kEdgeNumbers, -1);
    for (guint i = 0; jsc_value_object_has_property(numbers, std::to_string(i).c_str()); ++i) {
        JSCValue* number = jsc_value_object_get_property_at_index(numbers, i);
        // A null JSON text becomes "", which fails the parse check rather than passing silently.
        char* text = jsc_value_to_json(number, 0);
        const auto parsed = parseJson(text ? text : "");
        ASSERT_TRUE(parsed) << i;
        // jsonOf reads the bare number, and the result must match what its JSON text reads as.
        EXPECT_EQ(typedText(jsonOf(number)), typedText(*parsed)) << text;
        g_free(text);
        // Each number taken from the array is a new reference, so it is released on every turn.
        g_object_unref(number);
    }
    g_object_unref(numbers);
    g_object_unref(valueContext);

    // The direct reading must return nothing for each of these values. They include very large or
    // sparse lengths, a 513-deep array, cycles, lone surrogates in strings and keys, objects that
    // are not plain data, BigInt, symbols, and objects with a prototype of their own.
    const std::vector<std::string> leftToJson = {
        "(function () { var a = []; a.length = 4294967295; return ['x', {big: a}]; })()",
        "(function () { var a = []; a.length = 1048577; return a; })()",
        "[new Array(1048576).fill(0)]",
        "(function () { var v = []; for (var i = 1; i < 513; i++) v = [v]; return v; })()",
        "(function () { var a = [1]; a.push(a); return a; })()",
        "(function () { var o = {a: {}}; o.a.back = o; return o; })()",
        "['a\\ud800b']",
        "[{'\\udc00': 1}]",
        "[new Date(0)]",
        "[new Map()]",
        "[new String('s')]",
        "[1n]",
        "(function () { var o = Object.create({inherited: 1}); o.own = 2; return [o]; })()",
        "[Symbol('s')]",
    };
    for (const auto& script : leftToJson) {
        JSValueRef value = valueOf(script);
        ASSERT_TRUE(value) << script;
        EXPECT_FALSE(readScriptValue(context, value)) << script;
    }
    JSGlobalContextRelease(context);
}

TEST_F(WebKitBackendTest, NewerKindRefusesNavigationsAndReportsCancelledLoads) {
    auto view = WebView::create(Rect{0, 0, 320, 480});
    auto navigation = std::make_shared<NavigationRecorder>();
    // Refuses any navigation with no URL or with the "blocked" scheme.
    navigation->allow = [](const NavigationAction& action) {
        return action.request->url && action.request->url->scheme() != "blocked";
    };
    view->setNavigationDelegate(navigation);
    view->loadHTMLString("<p>page</p>", kBase);
    ASSERT_TRUE(e2e::waitFor([&] { return navigation->finished != nullptr; }));

    // A refused navigation loads nothing and leaves the page as it was.
    view->evaluateJavaScript("window.mark = 7; location.href = 'blocked://x'; 1");
    // The first action is the page load, so the second one is the refused navigation.
    ASSERT_TRUE(e2e::waitFor([&] { return navigation->actions.size() >= 2; }));
    EXPECT_EQ(navigation->actions.back().request->url->absoluteString(), "blocked://x");
    Json mark;
    view->evaluateJavaScript("window.mark", [&](const Json& value, const std::optional<Error>&) { mark = value; });
    // A mark still at 7, with no new start event, shows the page was neither replaced nor
    // reloaded.
    ASSERT_TRUE(e2e::waitFor([&] { return !mark.is_null(); }));
    EXPECT_EQ(mark, 7);
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "finish"}));

    // A load superseded before it commits fails as cancelled (-999): a loopback server that
    // never answers holds the first one.
    SilentServer server;
    navigation->events.clear();
    view->loadRequest(UrlRequest(Url::parse("http://127.0.0.1:" + std::to_string(server.port()) + "/never")));
    // Waits until the hanging load has reported its start, so the string load replaces a load that
    // is already under way.
    ASSERT_TRUE(e2e::waitFor([&] { return !navigation->events.empty(); }));
    view->loadHTMLString("<p>second</p>", kBase);
    // Exactly one finish means the second page finished and the first did not.
    ASSERT_TRUE(e2e::waitFor([&] {
        return std::count(navigation->events.begin(), navigation->events.end(), "finish") == 1;
    }));
    ASSERT_FALSE(navigation->errors.empty());
    // The first error recorded belongs to the replaced load.
    EXPECT_EQ(navigation->errors[0].code, kUrlErrorCancelled);
    EXPECT_EQ(navigation->errors[0].domain, kUrlErrorDomain);
}

TEST_F(WebKitBackendTest, LinksAndFormsASubFrameFollowsAreTheFramesOwn) {
    auto view = WebView::create(Rect{0, 0, 320, 480});
    auto navigation = std::make_shared<NavigationRecorder>();
    // Refuses every navigation to elsewhere.example, so no case leaves the page and each case
    // finds the same frame.
    navigation->allow = [](const NavigationAction& action) {
        return action.request->url && action.request->url->host() != "elsewhere.example";
    };
    view->setNavigationDelegate(navigation);
    view->loadHTMLString(
        "<a id='top' href='https://elsewhere.example/top'>top</a><iframe srcdoc=\""
        "<a id='link' href='https://elsewhere.example/link'><span>link</span></a>"
        "<a id='out' target='_top' href='https://elsewhere.example/out'>out</a>"
        "<form id='form' action='https://elsewhere.example/form'><input name='q' value='1'></form>\"></iframe>",
        kBase);
    ASSERT_TRUE(e2e::waitFor([&] { return navigation->finished != nullptr; }));
    // Polls until the frame's form exists. The inner wait collects each evaluation's answer, and
    // the frame is ready only when that answer is true.
    ASSERT_TRUE(e2e::waitFor([&] {
        Json ready;
        view->evaluateJavaScript("!!document.querySelector('iframe').contentDocument.getElementById('form')",
                                 [&](const Json& value, const std::optional<Error>&) { ready = value; });
        return e2e::waitFor([&] { return !ready.is_null(); }) && ready == true;
    }));

    struct Case {
        std::string script;  // what the user does
        std::string url;     // the navigation that asks
        bool mainFrame;
    };
    // Clicking the span inside the link still navigates for the link. The GET form adds its field
    // as "?q=1". The _top target moves the navigation to the main frame.
    const std::vector<Case> cases = {
        {"frame.getElementById('link').firstChild.click()", "https://elsewhere.example/link", false},
        {"frame.getElementById('form').requestSubmit()", "https://elsewhere.example/form?q=1", false},
        {"frame.getElementById('out').click()", "https://elsewhere.example/out", true},
        {"document.getElementById('top').click()", "https://elsewhere.example/top", true},
    };
    for (const auto& c : cases) {
        navigation->actions.clear();
        // `frame` is declared again in each case's script, which ends in "; 0" to keep the result
        // a plain number.
        view->evaluateJavaScript("var frame = document.querySelector('iframe').contentDocument; " + c.script + "; 0");
        ASSERT_TRUE(e2e::waitFor([&] { return !navigation->actions.empty(); })) << c.script;
        const auto& action = navigation->actions.back();
        EXPECT_EQ(action.request->url->absoluteString(), c.url) << c.script;
        EXPECT_EQ(action.targetFrame.isMainFrame, c.mainFrame) << c.script;
        // For a main-frame navigation the main document URL is the target itself; for a subframe
        // it is still the page's base.
        EXPECT_EQ(action.request->mainDocumentUrl->absoluteString(), c.mainFrame ? c.url : kBase->absoluteString())
            << c.script;
    }
}

TEST_F(WebKitBackendTest, OnlyRedirectsBeforeThePageCommitsAreTheMainFrames) {
    // The page is redirected, and so is its frame while the page is still loading.
    e2e::LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    // /moved redirects to /page, which embeds /frame-moved, which redirects to /frame.
    server.redirect("/moved", server.url("/page"));
    server.serve("/page", "<iframe src='/frame-moved'></iframe>");
    server.redirect("/frame-moved", server.url("/frame"));
    server.serve("/frame", "<p>frame</p>");
    auto view = WebView::create(Rect{0, 0, 320, 480});
    auto navigation = std::make_shared<NavigationRecorder>();
    view->setNavigationDelegate(navigation);
    view->loadRequest(UrlRequest(Url::parse(server.url("/moved"))));
    ASSERT_TRUE(e2e::waitFor([&] { return navigation->finished != nullptr; }));

    std::vector<std::pair<std::string, bool>> asked;
    // Every subframe action must name /page, the redirect target, as its main document, not
    // /moved.
    for (const auto& action : navigation->actions) {
        asked.emplace_back(action.request->url->absoluteString(), action.targetFrame.isMainFrame);
        if (!action.targetFrame.isMainFrame) {
            EXPECT_EQ(action.request->mainDocumentUrl->absoluteString(), server.url("/page"));
        }
    }
    // Both hops of each redirect ask the delegate. Only the page's two hops target the main frame.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{{server.url("/moved"), true},
                                                                {server.url("/page"), true},
                                                                {server.url("/frame-moved"), false},
                                                                {server.url("/frame"), false}}));
}

TEST_F(WebKitBackendTest, NewerKindRoutesScriptDialogsToItsUIDelegate) {
    auto view = WebView::create(Rect{0, 0, 320, 480});
    auto panels = std::make_shared<PanelAnswerer>();
    view->setUIDelegate(panels);
    auto navigation = std::make_shared<NavigationRecorder>();
    view->setNavigationDelegate(navigation);
    view->loadHTMLString("<p>dialogs</p>", kBase);
    ASSERT_TRUE(e2e::waitFor([&] { return navigation->finished != nullptr; }));

    Json result;
    // The alert runs first; then confirm returns true and prompt returns the reversed default
    // text.
    view->evaluateJavaScript("alert('a'); [confirm('c'), prompt('p', 'abc')]",
                             [&](const Json& value, const std::optional<Error>&) { result = value; });
    ASSERT_TRUE(e2e::waitFor([&] { return !result.is_null(); }));
    EXPECT_EQ(result, (Json{true, "cba"}));
    EXPECT_EQ(panels->shown, (std::vector<std::string>{"alert:a", "confirm:c", "prompt:p"}));
}

TEST_F(WebKitBackendTest, OlderKindRefusesBridgeNavigationsFromAHiddenFrameAndEvaluatesSynchronously) {
    // A fresh view that loaded nothing answers with the engine's own agent (how the shell learns it).
    EXPECT_EQ(LegacyWebView::create(Rect{})->stringByEvaluatingJavaScriptFromString("navigator.userAgent"),
              WebKitGtkContext::engineUserAgent());

    // The default is registered before the second view is made, so that view's pages report
    // "BriselTest/1.0".
    UserDefaults::standard().registerDefaults({{"UserAgent", "BriselTest/1.0"}});
    auto view = LegacyWebView::create(Rect{0, 0, 320, 480});
    auto recorder = std::make_shared<LegacyRecorder>();
    view->setDelegate(recorder);
    view->loadHTMLString("<p>older</p>", kBase);
    ASSERT_TRUE(e2e::waitFor([&] { return recorder->events.size() >= 2; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(view->request()->url->absoluteString(), kBase->absoluteString());

    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "BriselTest/1.0");
    // Evaluations return their result as text: 6 * 7 gives "42". The script also sets window.seen,
    // which is checked later.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("window.seen = 0; 6 * 7"), "42");
    // Both an object result and a thrown value come back as an empty string.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("({})"), "");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("throw 1"), "");

    // A hidden frame navigates to a "vek:" URL, which the recorder refuses.
    view->stringByEvaluatingJavaScriptFromString(
        "var f = document.createElement('iframe'); f.style.display = 'none';"
        "document.body.appendChild(f); f.src = 'vek://ready';");
    ASSERT_TRUE(e2e::waitFor([&] { return recorder->asked.back() == "vek://ready"; }));
    // Refused: no load of any kind follows (none was reported by the time the page answers a
    // script sent after the refusal), the page keeps its state.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("typeof window.seen"), "number");
    ASSERT_TRUE(e2e::reportsDelivered());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
}

// The shell readies what a page reads when its load starts (a restored storage backup, for one):
// the page's document is made only after that report, however long the run loop is held up.
TEST_F(WebKitBackendTest, OlderKindMakesThePagesDocumentOnlyAfterReportingItsStart) {
    struct BusyRecorder : LegacyRecorder {
        std::optional<std::string> titleAtStart;
        std::optional<bool> shouldStartLoadWithRequest(LegacyWebView& view, const std::shared_ptr<const UrlRequest>& request,
                                                       LegacyNavigationType type) override {
            // Right after the answer the main thread waits in GLib alone, as a synchronous evaluation does.
            RunLoop::main().post([] { waitInGlib([] { return false; }, std::chrono::milliseconds(500)); });
            return LegacyRecorder::shouldStartLoadWithRequest(view, request, type);
        }
        void webViewDidStartLoad(LegacyWebView& view) override {
            // Reads the title from inside the start report. An empty title means the page's
            // document does not exist yet.
            titleAtStart = view.stringByEvaluatingJavaScriptFromString("document.title");
            LegacyRecorder::webViewDidStartLoad(view);
        }
    };
    e2e::LoopbackServer server;
    server.serve("/page", "<title>made</title><p>page</p>");
    auto view = LegacyWebView::create(Rect{0, 0, 320, 480});
    auto recorder = std::make_shared<BusyRecorder>();
    view->setDelegate(recorder);
    view->loadRequest(UrlRequest(Url::parse(server.url("/page"))));
    ASSERT_TRUE(e2e::waitFor([&] { return recorder->events.size() >= 2; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(recorder->titleAtStart, "");
    // After the finish report, the document exists and has the served title.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "made");
}

TEST_F(WebKitBackendTest, ALoadTheEngineRefusesEndsInTheFailureCallbackOnBothKinds) {
    // The engine never connects to a restricted port and shows an empty document instead: the
    // load must still end, as a failure with the engine's error.
    const UrlRequest blocked(Url::parse("http://127.0.0.1:9/"));
    // The older kind and the newer kind load the same refused request at the same time.
    auto legacy = LegacyWebView::create(Rect{0, 0, 320, 480});
    auto recorder = std::make_shared<LegacyRecorder>();
    legacy->setDelegate(recorder);
    legacy->loadRequest(blocked);
    auto view = WebView::create(Rect{0, 0, 320, 480});
    auto navigation = std::make_shared<NavigationRecorder>();
    view->setNavigationDelegate(navigation);
    auto handle = view->loadRequest(blocked);
    // Each kind must report two events: the start and the failure.
    ASSERT_TRUE(e2e::waitFor([&] { return recorder->events.size() >= 2 && navigation->events.size() >= 2; }));
    // Nothing follows the failure: nothing more was reported by the time each page answers a script.
    legacy->stringByEvaluatingJavaScriptFromString("1");
    std::optional<Json> answered;
    view->evaluateJavaScript("1", [&](const Json& value, const std::optional<Error>&) { answered = value; });
    ASSERT_TRUE(e2e::waitFor([&] { return answered.has_value(); }));
    ASSERT_TRUE(e2e::reportsDelivered());
    // Both kinds end in a failure with code 103. The newer kind reports it as a provisional
    // failure, exactly once, and with a description.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fail 103"}));
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "fail-provisional"}));
    ASSERT_EQ(navigation->errors.size(), 1u);
    EXPECT_EQ(navigation->errors[0].code, 103);
    EXPECT_FALSE(navigation->errors[0].description.empty());
    // The delegate is asked exactly once, for the refused URL itself.
    EXPECT_EQ(recorder->asked, (std::vector<std::string>{"http://127.0.0.1:9/"})) << "the delegate decides first";
}

// Serves "brstest://localhost/<path>": "/hello.txt" as text, anything else as a 404. Counts the
// requests it serves.
class TestProtocol : public UrlProtocol {
public:
    using UrlProtocol::UrlProtocol;
    // The counter is shared by every instance. Tests read it to see whether any request reached
    // the protocol.
    static inline std::atomic<int> served{0};
    // Claims only requests whose URL has the brstest scheme.
    static bool canInitWithRequest(const UrlRequest& request) {
        return request.url && request.url->scheme() == "brstest";
    }
    // A response with text/plain and an any-origin header is sent for every path. The body follows
    // only for /hello.txt, so a 404 ends with an empty body.
    void startLoading() override {
        ++served;
        const bool found = request().url->path() == "/hello.txt";
        HttpHeaders headers{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}};
        client()->didReceiveResponse(*this, HttpUrlResponse(request().url, found ? 200 : 404, "HTTP/1.1", headers),
                                     UrlCacheStoragePolicy::NotAllowed);
        // These bytes read as "hi é", as the expected fetch result shows.
        if (found) client()->didLoadData(*this, Bytes{'h', 'i', ' ', 0xC3, 0xA9});
        client()->didFinishLoading(*this);
    }
    // There is nothing to stop, because startLoading finishes before it returns.
    void stopLoading() override {}
};

// What the page at `base` in `view` gets for script fetches of two routed URLs, or "error ..."
// when the fetch fails (a response script may not read fails it too). With `inFrame` the fetches
// run in a data: frame of the page (an opaque origin).
std::string fetchRouted(LegacyWebView& view, const std::optional<Url>& base, bool inFrame = false) {
    // Each call installs a new recorder, replacing any earlier delegate of the view.
    auto recorder = std::make_shared<LegacyRecorder>();
    view.setDelegate(recorder);
    view.loadHTMLString("<p>page</p>", base);
    // Returns "no page" when the page never reports its start and finish.
    if (!e2e::waitFor([&] { return recorder->events.size() >= 2; })) return "no page";
    // `get` resolves to "status content-type text". The two fetches are joined with '|', and any
    // rejection reports "error " plus the error's name.
    const std::string fetches =
        "function get(p) { return fetch('brstest://localhost' + p).then(function (r) {"
        "  return r.text().then(function (t) { return r.status + ' ' + r.headers.get('Content-Type') + ' ' + t; }); }); }"
        "Promise.all([get('/hello.txt'), get('/missing')]).then(function (a) { report(a.join('|')); },"
        "  function (e) { report('error ' + e.name); });";
    // The frame's HTML goes into a data: URL. The frame posts its result to the parent, which
    // stores it in window.out. toScriptSafeJson turns the HTML into a script string literal.
    if (inFrame) {
        const std::string frame = "<script>function report(t) { parent.postMessage(t, '*'); }" + fetches + "</script>";
        view.stringByEvaluatingJavaScriptFromString(
            "window.out = null; window.addEventListener('message', function (e) { window.out = e.data; });"
            "var f = document.createElement('iframe'); f.src = 'data:text/html,' + encodeURIComponent(" +
            toScriptSafeJson(frame) + "); document.body.appendChild(f);");
    } else {
        view.stringByEvaluatingJavaScriptFromString("window.out = null; function report(t) { window.out = t; }" + fetches);
    }
    std::string out;
    // Polls window.out. The wait's own result is ignored, so on a timeout the function returns
    // whatever it last read.
    e2e::waitFor([&] {
        out = view.stringByEvaluatingJavaScriptFromString("window.out");
        return !out.empty();
    });
    return out;
}

TEST_F(WebKitBackendTest, OlderKindServesRoutedSchemesOnlyToTheAppsOwnPages) {
    // The protocol is registered with URL loading, and the engine routes the scheme to URL
    // loading. Only views that set setServesUrlLoadingHandlers(true) are served.
    UrlLoading::registerProtocolClass<TestProtocol>("TestProtocol");
    WebKitGtkContext::routeSchemeToUrlLoading("brstest");
    auto main = LegacyWebView::create(Rect{0, 0, 320, 480});
    main->setServesUrlLoadingHandlers(true);
    const auto game = Url::parse("file:///game/index.html");
    // The app's file page gets both answers. The 404 has an empty body, which leaves the trailing
    // space after "text/plain".
    EXPECT_EQ(fetchRouted(*main, game), "200 text/plain hi \u00e9|404 text/plain ");

    // An outside page, or an outside frame of the app's page, may not read what is served.
    EXPECT_EQ(fetchRouted(*main, kBase), "error TypeError");
    EXPECT_EQ(fetchRouted(*main, game, true), "error TypeError");

    // Another older web view (the in-app browser's) is not served at all.
    auto other = LegacyWebView::create(Rect{0, 0, 320, 480});
    // An unchanged count afterwards shows the other view's fetch and its top-level navigation
    // never reached the protocol.
    const int before = TestProtocol::served;
    EXPECT_EQ(fetchRouted(*other, kBase), "error TypeError");
    other->stringByEvaluatingJavaScriptFromString("location.href = 'brstest://localhost/hello.txt'");
    // Waits for the scheme change, ignoring the result. The body must then be empty.
    e2e::waitFor([&] { return other->stringByEvaluatingJavaScriptFromString("location.protocol") == "brstest:"; });
    EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("document.body ? document.body.textContent : ''"), "");
    EXPECT_EQ(TestProtocol::served, before);
}

TEST_F(WebKitBackendTest, OlderKindFilePagesReadTheBundleAndTheContainerAndNothingElse) {
    // Folder names with characters that mean something in URLs and patterns, and neighbours
    // whose names begin like the allowed folders.
    const std::string root = makeTemporaryFolder();
    // `bundle + "2"` and `container + "-other"` are neighbouring folders whose names start with
    // the allowed folders' names. The page must not read them.
    const std::string bundle = root + "/Game (1) +a.b$ \xC3\xA9", container = root + "/home";
    writeFile(bundle + "/www/index.html", "<p>file page</p>");
    writeFile(bundle + "/www/data.json", "{\"level\":7}");
    writeFile(container + "/Documents/save.json", "saved");
    writeFile(bundle + "2/secret.txt", "next to the bundle");
    writeFile(container + "-other/secret.txt", "next to the container");
    writeFile(root + "/secret.txt", "outside");
    // The main bundle and the container are set before the view is made, and these two folders are
    // the only ones the file page may read.
    Bundle::setMain(bundle);
    AppContainer::setCurrent(std::make_shared<AppContainer>(container));

    auto view = LegacyWebView::create(Rect{0, 0, 320, 480});
    auto recorder = std::make_shared<LegacyRecorder>();
    view->setDelegate(recorder);
    view->loadRequest(UrlRequest(Url::fileUrl(bundle + "/www/index.html")));
    ASSERT_TRUE(e2e::waitFor([&] { return recorder->events.size() >= 2; }));
    ASSERT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));

    struct Case {
        std::string url;  // as the page names it
        std::string read; // what the page reads, or "refused"
    };
    const std::vector<Case> cases = {
        {"data.json", "{\"level\":7}"},
        {Url::fileUrl(container + "/Documents/save.json").absoluteString(), "saved"},
        {Url::fileUrl(root + "/secret.txt").absoluteString(), "refused"},
        {Url::fileUrl(bundle + "2/secret.txt").absoluteString(), "refused"},
        {Url::fileUrl(container + "-other/secret.txt").absoluteString(), "refused"},
        {"../../secret.txt", "refused"},
        {"..%2F..%2Fsecret.txt", "refused"},
        {"..%2f..%2fsecret.txt", "refused"},
        {"file:///etc/hostname", "refused"},
    };
    for (const auto& c : cases) {
        // Each fetch stores either its text or 'refused' in window.out. The poll reads null as ''
        // so that it keeps waiting.
        view->stringByEvaluatingJavaScriptFromString(
            "window.out = null; fetch(" + toScriptSafeJson(c.url) + ").then(function (r) { return r.text(); })"
            ".then(function (t) { window.out = t; }, function () { window.out = 'refused'; });");
        std::string out;
        ASSERT_TRUE(e2e::waitFor([&] {
            out = view->stringByEvaluatingJavaScriptFromString("window.out === null ? '' : String(window.out)");
            return !out.empty();
        })) << c.url;
        EXPECT_EQ(out, c.read) << c.url;
    }
    // A frame of a file outside shows nothing the page could read (a refused frame never loads).
    view->stringByEvaluatingJavaScriptFromString(
        "window.out = null; var f = document.createElement('iframe'); function look() {"
        "  try { window.out = 'read ' + f.contentDocument.body.textContent; } catch (e) { window.out = 'refused'; } }"
        "f.onload = look; setTimeout(look, 1500);"
        "f.src = " + toScriptSafeJson(Url::fileUrl(root + "/secret.txt").absoluteString()) + "; document.body.appendChild(f);");
    std::string framed;
    ASSERT_TRUE(e2e::waitFor([&] {
        framed = view->stringByEvaluatingJavaScriptFromString("window.out === null ? '' : String(window.out)");
        return !framed.empty();
    }));
    EXPECT_EQ(framed.find("outside"), std::string::npos) << framed;
    // XHR too.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(
                  "var x = new XMLHttpRequest(); x.open('GET', 'data.json', false); x.send(); x.responseText"),
              "{\"level\":7}");
    removeFolder(root);
}

TEST_F(WebKitBackendTest, PostedTasksAndEngineEventsShareTheMainThreadInOrder) {
    std::vector<int> order;
    // Queues two immediate tasks, a task delayed 30 ms, and a raw GLib timeout at 10 ms. The
    // expected order 1, 2, 10, 3 shows that posted tasks and GLib sources run on one loop, in
    // posting order and by due time.
    RunLoop::main().post([&] { order.push_back(1); });
    RunLoop::main().postDelayed(std::chrono::milliseconds(30), [&] { order.push_back(3); });
    RunLoop::main().post([&] { order.push_back(2); });
    g_timeout_add(
        10, [](gpointer data) -> gboolean {
            static_cast<std::vector<int>*>(data)->push_back(10);
            // G_SOURCE_REMOVE makes the timeout fire only once.
            return G_SOURCE_REMOVE;
        },
        &order);
    ASSERT_TRUE(e2e::waitFor([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 10, 3}));
}

}  // namespace
