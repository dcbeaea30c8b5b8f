// The whole app on the real engine with the older web view: the "vek" bridge end to end.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/LegacyWebView.h"
#include "shell/BRSUIWebViewDelegate.h"
#include "shell/BRSUIWebViewEngine.h"
#include "tests/e2e/BridgeCases.h"

namespace {

constexpr char kOlderEngine[] = "BRSUIWebViewEngine";
using OlderEngineTest = e2e::AppTest<kOlderEngine>;

TEST_F(OlderEngineTest, RunsOnTheOlderWebView) {
    auto view = std::dynamic_pointer_cast<platform::LegacyWebView>(app().engine()->engineWebView());
    ASSERT_TRUE(view);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::WebKitGtkBackend>(view->backend()));
    EXPECT_EQ(app().evaluate("!!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brisel)"),
              false);
}

E2E_BRIDGE_CASES(OlderEngineTest)

TEST_F(OlderEngineTest, MovesToFragmentsOfTheLoadedPageAreNoPageLoads) {
    // A link to a fragment, a script setting the hash and steps back in the history (the page's and
    // the app's), each on its own after the page has loaded: none is a page load, and the bridge goes
    // on answering (its answer also comes after the shell has decided on the move).
    auto engine = std::dynamic_pointer_cast<BRSUIWebViewEngine>(app().engine());
    ASSERT_TRUE(engine);
    const auto tracker = engine->uiWebViewDelegate();
    const auto state = tracker->state();
    const auto loadCount = tracker->loadCount();
    const std::size_t seen = app().harness().log().lines().size();
    app().evaluate("(function () { var a = document.createElement('a'); a.id = 'toSec2'; a.href = '#sec2';"
                   "  var s = document.createElement('div'); s.id = 'sec2'; s.style.marginTop = '3000px';"
                   "  document.body.appendChild(a); document.body.appendChild(s); return 0; })()");
    const struct {
        const char* move;  // none: the app steps back
        const char* hash;
    } moves[] = {{"document.getElementById('toSec2').click()", "#sec2"},
                 {"location.hash = 'x'", "#x"},
                 {"history.back()", "#sec2"},
                 {"location.hash = 'x'", "#x"},
                 {nullptr, "#sec2"},
                 {"location.hash = 'x'", "#x"}};
    for (const auto& [move, hash] : moves) {
        SCOPED_TRACE(move ? move : "goBack");
        app().evaluate("window.echoed = null");
        if (move)
            app().evaluate(std::string("(function () { ") + move + "; return 0; })()");
        else
            engine->webView()->goBack();
        ASSERT_TRUE(app().waitForPage(std::string("location.hash === '") + hash + "'"));
        app().evaluate("(function () { brisel.exec(function (m) { echoed = m; }, null, 'Echo', 'echo', ['after']);"
                       "  return 0; })()");
        ASSERT_TRUE(app().waitForPage("window.echoed === 'after'"));
    }
    const auto lines = app().harness().log().lines();
    for (std::size_t i = seen; i < lines.size(); ++i) {
        for (const char* loadLine : {"Detected redirect", "Navigation started when state", "Unexpected didFinish",
                                     "Finished load of:", "Resetting plugins due to page load."})
            EXPECT_EQ(lines[i].find(loadLine), std::string::npos) << lines[i];
    }
    EXPECT_EQ(tracker->state(), state);
    EXPECT_EQ(tracker->loadCount(), loadCount);

    // A reload of the address shown is a page load.
    engine->webView()->reload();
    EXPECT_TRUE(e2e::waitFor([&] {
        const auto now = app().harness().log().lines();
        return std::any_of(now.begin() + static_cast<std::ptrdiff_t>(lines.size()), now.end(), [](const auto& line) {
            return line.rfind("Finished load of: ", 0) == 0 && line.size() > 2 && line.substr(line.size() - 2) == "#x";
        });
    }));
    ASSERT_TRUE(app().waitForPage("window.ready"));
}

TEST_F(OlderEngineTest, AnswersInsideASliceAreEvaluatedOneByOneAndRunInOrder) {
    // The fetched commands run in a slice, where each answer is evaluated at once, on its own.
    EXPECT_EQ(e2e::answersRunInOrderEachAsItsOwnTask(app()), 0);
}

TEST_F(OlderEngineTest, ALongBatchRunsInOrder) {
    // Sixty commands queued in one turn go to the native side as one batch of well over 4,095
    // characters; their answers come back in the order they were sent.
    app().evaluate("(function () { window.order = []; var pad = new Array(120).join('x');"
                   "  for (var i = 0; i < 60; i++) (function (n) {"
                   "    brisel.exec(function (m) { order.push(m.n); }, null, 'Echo', 'echo', [{n: n, pad: pad}]);"
                   "  })(i);"
                   "  return 0; })()");
    ASSERT_TRUE(app().waitForPage("window.order.length >= 60"));
    platform::Json expected = platform::Json::array();
    for (int i = 0; i < 60; ++i) expected.push_back(i);
    EXPECT_EQ(app().evaluate("window.order"), expected);
}

TEST_F(OlderEngineTest, PagePanelsAreShownAndAnsweredByTheUser) {
    std::vector<std::string> defaults;
    e2e::PagePanelUser user([&](const std::string& message, GtkEntry* field) {
        if (field) {
            defaults.emplace_back(gtk_entry_get_text(field));
            gtk_entry_set_text(field, "typed \xC3\xA9");
        }
        return message.rfind("cancel", 0) == 0 ? 1 : 0;
    });
    auto result = app().evaluate("[alert('alert me'), confirm('confirm me'), confirm('cancel me'),"
                                 " prompt('prompt me', 'default'), prompt('cancel the prompt', 'x')]");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (platform::Json{nullptr, true, false, "typed \xC3\xA9", nullptr}));
    EXPECT_EQ(user.messages(), (std::vector<std::string>{"alert me", "confirm me", "cancel me", "prompt me",
                                                         "cancel the prompt"}));
    EXPECT_EQ(defaults, (std::vector<std::string>{"default", "x"}));
}

// How many times a synchronous script of the shell's gave up waiting for the page, from the log
// line `from` on.
std::size_t timeOutsSince(e2e::App& app, std::size_t from) {
    const auto lines = app.harness().log().lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end(),
                      [](const std::string& line) { return line.find("the page did not answer a script") != std::string::npos; }));
}

TEST_F(OlderEngineTest, AnAlertRightAfterACommandNeitherFreezesNorLosesIt) {
    e2e::PagePanelUser user([](const std::string&, GtkEntry*) { return 0; });
    const auto seen = app().harness().log().lines().size();
    app().evaluate("(function () { window.got = null;"
                   "  brisel.exec(function (m) { got = m; }, null, 'Echo', 'echo', ['before the alert']);"
                   "  setTimeout(function () { alert('right after'); }, 0); return 0; })()");
    ASSERT_TRUE(app().waitForPage("window.got !== null"));
    EXPECT_EQ(timeOutsSince(app(), seen), 0u) << "the shell waited out the page";
    EXPECT_EQ(app().evaluate("window.got"), "before the alert");
    EXPECT_EQ(user.messages(), (std::vector<std::string>{"right after"}));
}

TEST_F(OlderEngineTest, CommandsFetchedWhileAPanelWaitsLongerThanTheTimeOutAreNotLost) {
    // The user answers only after the bridge's fetch has given up waiting for the page.
    const auto seen = app().harness().log().lines().size();
    e2e::PagePanelUser user([](const std::string&, GtkEntry*) { return 0; },
                            [&] { return timeOutsSince(app(), seen) > 0; });
    app().evaluate("(function () { window.got = [];"
                   "  for (var i = 0; i < 3; i++) brisel.exec(function (m) { got.push(m); }, null, 'Echo', 'echo', [i]);"
                   "  setTimeout(function () { alert('slow user'); }, 0); return 0; })()");
    ASSERT_TRUE(app().waitForPage("window.got.length >= 3", std::chrono::seconds(60)));
    EXPECT_EQ(app().evaluate("window.got"), (platform::Json{0, 1, 2}));
}

TEST_F(OlderEngineTest, APageThatStopsAnsweringCostsOneTimeOutAndGetsEveryAnswerInOrder) {
    // The first success callback spins for 7 s; the twenty answers behind it wait without a
    // time-out each and reach the page in order once it answers again.
    const auto seen = app().harness().log().lines().size();
    app().evaluate("(function () { window.order = [];"
                   "  for (var i = 0; i <= 20; i++) (function (n) {"
                   "    brisel.exec(function () {"
                   "      if (n === 0) { var end = Date.now() + 7000; while (Date.now() < end) {} }"
                   "      order.push(n); }, null, 'Echo', 'echo', [n]);"
                   "  })(i); return 0; })()");
    ASSERT_TRUE(app().waitForPage("window.order.length > 20", std::chrono::seconds(60)));
    EXPECT_EQ(timeOutsSince(app(), seen), 1u);
    platform::Json expected = platform::Json::array();
    for (int i = 0; i <= 20; ++i) expected.push_back(i);
    EXPECT_EQ(app().evaluate("window.order"), expected);
}

}  // namespace
