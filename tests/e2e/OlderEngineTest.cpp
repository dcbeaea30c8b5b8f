// The whole app on the real engine with the older web view: the "vek" bridge end to end.
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/LegacyWebView.h"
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

}  // namespace
