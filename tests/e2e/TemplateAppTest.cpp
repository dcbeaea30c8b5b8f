// The app's own template bundle (config.xml, index.html, brisel.js) on the real engine.
#include "tests/e2e/E2eApp.h"
#include "tests/support/WholeAppHarness.h"

namespace {

TEST(TemplateAppTest, ThePageShowsItIsReadyAndLogsThroughTheConsolePlugin) {
    // With no usable engine the test is skipped, and the reason is shown.
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    e2e::Watchdog watchdog;
    WholeAppHarness app;
    app.configText(e2e::readSourceFile("app/config.xml"))
        .www("index.html", e2e::readSourceFile("app/www/index.html"))
        .www("brisel.js", e2e::readSourceFile("app/www/brisel.js"))
        .beforeLaunch([] {
            platform::setClock(nullptr);
            platform::installWebKitGtkBackend();
        });
    app.launch();
    // This line can only reach the app's log through the page's script and the console plugin.
    ASSERT_TRUE(e2e::waitFor([&] { return app.log().contains("The game page is ready."); }));

    std::optional<platform::Json> status;
    // Joins the element's text and class with '|' so that one evaluation checks both. "Device
    // ready|ready" means the text is "Device ready" and the class is "ready".
    app.viewController()->webViewEngine()->evaluateJavaScript(
        "document.getElementById('status').textContent + '|' + document.getElementById('status').className",
        [&](const platform::Json& value, const std::optional<platform::Error>&) { status = value; });
    ASSERT_TRUE(e2e::waitFor([&] { return status.has_value(); }));
    EXPECT_EQ(*status, "Device ready|ready");
}

}  // namespace
