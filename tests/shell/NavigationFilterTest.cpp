/*
 * Tests the filter that reads allow-navigation and allow-intent entries from config.xml and
 * decides, for each request, whether it loads in the web view, is handed to the device to open, or
 * is refused with error lines in the log. The helpers build a filter by running an XmlParser with
 * the filter as its delegate, build requests whose main document marks them as top-level or
 * framed, and read back the URLs the simulated device opened. The first tests call
 * shouldOverrideLoadWithRequest and filterUrl directly. The parameterised suite launches an app
 * for each engine setting and checks the decisions its SimulatedPage records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/core/Xml.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSIntentAndNavigationFilter.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"

using platform::LogCapture;
using platform::NavigationType;
using platform::SimulatedDevice;
using platform::SimulatedPage;
using platform::Url;

namespace {

// Expected log line for a request that no allow-navigation entry matches; the URL appears verbatim
// inside single quotes.
std::string internalLine(const std::string& url) {
    return "ERROR Internal navigation rejected - <allow-navigation> not set for url='" + url + "'";
}
// Expected log line for a request that no allow-intent entry matches; in the tables it comes after
// the internal line, and only for link navigations.
std::string externalLine(const std::string& url) {
    return "ERROR External navigation rejected - <allow-intent> not set for url='" + url + "'";
}

// A URL that does not parse records a non-fatal failure, and the helper returns the parse of
// "invalid:" so the rest of the case still runs.
Url url(const std::string& text) {
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << "test URL does not parse: " << text;
    return parsed ? *parsed : *Url::parse("invalid:");
}

// A filter that has read `xml` as its config.xml.
std::shared_ptr<BRSIntentAndNavigationFilter> filterFromXml(const std::string& xml) {
    // The parser holds only a raw pointer to the filter. This is sound here because parse() runs
    // to completion before the shared pointer is returned.
    auto filter = std::make_shared<BRSIntentAndNavigationFilter>();
    auto parser = platform::XmlParser::fromData(xml);
    parser->setDelegate(filter.get());
    parser->parse();
    return filter;
}

// Wraps the entries in a widget root with an XML declaration; an empty body gives a config with no
// entries at all.
std::shared_ptr<BRSIntentAndNavigationFilter> filterFromWidget(const std::string& body) {
    return filterFromXml("<?xml version='1.0' encoding='utf-8'?>\n<widget>" + body + "</widget>");
}

// A request of the top-level document, or of a frame inside the page at `mainDocument`.
platform::UrlRequest request(const std::string& address, const std::string& mainDocument = "") {
    platform::UrlRequest request(url(address));
    // An empty mainDocument makes the main document the request's own URL, which the filter treats
    // as a top-level navigation; any other value makes it a request from a frame.
    request.mainDocumentUrl = mainDocument.empty() ? request.url : url(mainDocument);
    return request;
}

// Turns the device's opened URLs into strings so that a whole list can be compared with one
// EXPECT_EQ.
std::vector<std::string> openedUrls() {
    std::vector<std::string> texts;
    for (const auto& opened : SimulatedDevice::shared().openedUrls()) texts.push_back(opened.absoluteString());
    return texts;
}

class NavigationFilterTest : public ::testing::Test {
protected:
};

}  // namespace

// Each row pairs a config with one request and its integer navigation type, which the row names
// spell out (0 link, 1 form, 2 back/forward, 3 reload, 4 form resubmitted, 5 other). Rows where
// only allow-intent matches show the hand-off rule: links are opened at any level, "other" only at
// top level, and the remaining types are dropped without a log line. A file URL loads even when no
// allow-navigation entry exists, and an allow-navigation match always wins over an allow-intent
// one.
TEST_F(NavigationFilterTest, VoteTable) {
    const std::string shop = "https://shop.example.com/item";
    const std::string page = "file:///app/www/index.html";
    const std::string intentOnly = "<allow-intent href='https://shop.example.com/*'/>";
    const std::string neither = "<allow-navigation href='https://game.example.com/*'/><allow-intent href='tel:*'/>";

    struct Case {
        const char* name;
        std::string widget;
        std::string url;
        int type;
        // Only emptiness is checked: "" makes the request top-level, and any other URL is the page
        // that holds the frame.
        std::string mainDocument;  // "": a top-level navigation
        bool loads;
        bool opened;
        // Exact log lines expected, in order; empty means the decision logs nothing.
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"no allow-navigation: a file URL loads", "", page, 0, "", true, false, {}},
        {"no allow-navigation: a file URL loads in a frame", "", page, 5, "file:///app/www/other.html", true, false, {}},
        {"intent only, link: handed off", intentOnly, shop, 0, "", false, true, {}},
        {"intent only, form: dropped silently", intentOnly, shop, 1, "", false, false, {}},
        {"intent only, back/forward: dropped silently", intentOnly, shop, 2, "", false, false, {}},
        {"intent only, reload: dropped silently", intentOnly, shop, 3, "", false, false, {}},
        {"intent only, form resubmitted: dropped silently", intentOnly, shop, 4, "", false, false, {}},
        {"intent only, other, top level: handed off", intentOnly, shop, 5, "", false, true, {}},
        {"intent only, other, in a frame: not handed off", intentOnly, shop, 5, page, false, false, {}},
        {"intent only, link in a frame: handed off", intentOnly, shop, 0, page, false, true, {}},
        {"both lists: loads, not handed off",
         "<allow-navigation href='https://*.example.com/*'/>" + intentOnly, shop, 0, "", true, false, {}},
        {"neither, link: both lines", neither, shop, 0, "", false, false, {internalLine(shop), externalLine(shop)}},
        {"neither, form: internal line", neither, shop, 1, "", false, false, {internalLine(shop)}},
        {"neither, other: internal line", neither, shop, 5, "", false, false, {internalLine(shop)}},
        {"neither, other in a frame: internal line", neither, shop, 5, page, false, false, {internalLine(shop)}},
        {"allow-navigation *: any scheme loads", "<allow-navigation href='*'/>", "gopher://x.org/a", 0, "", true, false,
         {}},
        {"allow-intent *: a web link is handed off", "<allow-intent href='*'/>", "https://any.org/", 0, "", false, true,
         {}},
        {"allow-intent *: a custom scheme is handed off", "<allow-intent href='*'/>", "tel:555", 0, "", false, true, {}},
        {"allow-intent *: a file URL still loads", "<allow-intent href='*'/>", page, 0, "", true, false, {}},
        {"allow-navigation entries are case-sensitive element names", "<Allow-Navigation href='https://shop.example.com/*'/>",
         shop, 1, "", false, false, {internalLine(shop)}},
    };
    // SCOPED_TRACE labels any failure with the row's name, because every row runs inside this one
    // test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears process-wide state before each row, so the device's opened list can be compared
        // exactly rather than by difference.
        platform::resetProcessState();
        auto filter = filterFromWidget(c.widget);
        // Capture begins after the config is parsed, so only lines written by the decision itself
        // are compared.
        LogCapture log;
        // True means the web view should go ahead and load the request; false covers both a
        // hand-off and a refusal.
        EXPECT_EQ(filter->shouldOverrideLoadWithRequest(request(c.url, c.mainDocument), c.type), c.loads);
        EXPECT_EQ(openedUrls(), c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        // The whitelists' own rejection lines never appear.
        EXPECT_EQ(log.lines(), c.log);
    }
}

// filterUrl gives one verdict per URL, with navigation taking precedence. shop.example.com matches
// both lists but yields NavigationAllowed. A file URL yields NavigationAllowed with no entry for
// it in the config.
TEST_F(NavigationFilterTest, FilterValues) {
    auto filter = filterFromWidget("<allow-navigation href='https://*.example.com/*'/>"
                                   "<allow-intent href='https://shop.example.com/*'/><allow-intent href='tel:*'/>");
    using V = BRSIntentAndNavigationFilterValue;
    EXPECT_EQ(filter->filterUrl(url("https://shop.example.com/x")), V::NavigationAllowed);
    EXPECT_EQ(filter->filterUrl(url("tel:123")), V::IntentAllowed);
    EXPECT_EQ(filter->filterUrl(url("https://other.org/")), V::NoneAllowed);
    EXPECT_EQ(filter->filterUrl(url("file:///any/where")), V::NavigationAllowed);
    // A missing whitelist allows nothing.
    EXPECT_EQ(BRSIntentAndNavigationFilter::filterUrl(url("tel:1"), nullptr, filter->allowNavigationsWhitelist().get()),
              V::NoneAllowed);
    // The static form takes the intent list first and the navigation list second; a null list in
    // either position gives NoneAllowed here.
    EXPECT_EQ(BRSIntentAndNavigationFilter::filterUrl(url("file:///a"), filter->allowIntentsWhitelist().get(), nullptr),
              V::NoneAllowed);
}

TEST_F(NavigationFilterTest, ReadsEntriesWhereverTheyStandInDocumentOrder) {
    auto filter = filterFromXml(R"(<?xml version="1.0"?>
<widget>
  <allow-navigation href="https://a.example.com/*"/>
  <platform name="ios">
    <allow-intent href="tel:*"/>
    <allow-navigation href="https://b.example.com/*"><nested/></allow-navigation>
  </platform>
  <allow-navigation/>
  <allow-intent HREF="sms:*"/>
  <allow-intents href="mailto:*"/>
  <allow-intent href=""/>
</widget>)");
    EXPECT_EQ(filter->allowNavigations(),
              (std::vector<std::string>{"file://", "https://a.example.com/*", "https://b.example.com/*"}));
    EXPECT_EQ(filter->allowIntents(), (std::vector<std::string>{"tel:*", ""}));
    // Both whitelist objects exist once a document has been parsed to its end.
    ASSERT_TRUE(filter->allowNavigationsWhitelist());
    ASSERT_TRUE(filter->allowIntentsWhitelist());
}

// With no config read there are no whitelists. Even the app's own file URL is then refused, and
// both rejection lines are logged because the type is a link.
TEST_F(NavigationFilterTest, WithoutWhitelistsEverythingIsRefused) {
    BRSIntentAndNavigationFilter filter;  // config.xml never read
    LogCapture log;
    EXPECT_EQ(filter.shouldOverrideLoadWithRequest(request("file:///app/www/index.html"), 0), false);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{internalLine("file:///app/www/index.html"),
                                                     externalLine("file:///app/www/index.html")}));
}

// Entries read before the parse error are kept, and the late allow-navigation after it is lost.
// Whitelists are still built, so requests that match earlier entries keep working.
TEST_F(NavigationFilterTest, MalformedFileKeepsWhatWasReadBeforeTheError) {
    auto filter = filterFromWidget("<allow-navigation href='https://a.example.com/*'/><allow-intent href='tel:*'/>"
                                   "<broken attr=></broken><allow-navigation href='https://late.example.com/*'/>");
    ASSERT_TRUE(filter->allowNavigationsWhitelist()) << "a malformed file must not leave the filter refusing everything";
    ASSERT_TRUE(filter->allowIntentsWhitelist());
    EXPECT_EQ(filter->allowNavigations(), (std::vector<std::string>{"file://", "https://a.example.com/*"}));
    EXPECT_EQ(filter->shouldOverrideLoadWithRequest(request("https://a.example.com/x"), 0), true);
    EXPECT_EQ(filter->shouldOverrideLoadWithRequest(request("file:///app/www/index.html"), 5), true);
    // tel:1 matches allow-intent only. The link is handed to the device, and the call returns
    // false so the web view does not load it.
    EXPECT_EQ(filter->shouldOverrideLoadWithRequest(request("tel:1"), 0), false);
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"tel:1"});
}

// Drives the delegate callbacks by hand to show that state is frozen at the first error. The
// whitelist object stays the same pointer, and entries after the error are ignored.
TEST_F(NavigationFilterTest, EventsAfterAParseErrorChangeNothing) {
    // A reader that went on after its error (more elements, an end of document) changes nothing.
    auto parser = platform::XmlParser::fromData("");
    BRSIntentAndNavigationFilter filter;
    filter.parserDidStartDocument(*parser);
    filter.didStartElement(*parser, "allow-navigation", {{"href", "https://a.example.com/*"}});
    filter.parseErrorOccurred(*parser, platform::Error{platform::kXmlParserErrorDomain, 1, "bad"});
    // Whitelists are built when the first error arrives. Later comparisons use pointer identity to
    // show that no rebuild happens.
    const auto navigations = filter.allowNavigationsWhitelist();
    ASSERT_TRUE(navigations);
    filter.didStartElement(*parser, "allow-navigation", {{"href", "*"}});
    filter.parseErrorOccurred(*parser, platform::Error{platform::kXmlParserErrorDomain, 2, "worse"});
    filter.parserDidEndDocument(*parser);
    EXPECT_EQ(filter.allowNavigationsWhitelist(), navigations);
    EXPECT_EQ(filter.allowNavigations(), (std::vector<std::string>{"file://", "https://a.example.com/*"}));

    // A new document starts afresh.
    filter.parserDidStartDocument(*parser);
    filter.didStartElement(*parser, "allow-intent", {{"href", "tel:*"}});
    filter.parserDidEndDocument(*parser);
    EXPECT_EQ(filter.allowNavigations(), std::vector<std::string>{"file://"});
    EXPECT_EQ(filter.allowIntents(), std::vector<std::string>{"tel:*"});
    // Ending the new document builds a new navigation whitelist object.
    EXPECT_NE(filter.allowNavigationsWhitelist(), navigations);
}

// ---------------------------------------------------------------------------------------------
// Through the app and each engine.

namespace {

// The parameter is the engine class name to set as a preference; an empty string leaves the
// preference unset.
class NavigationFilterAppTest : public ::testing::TestWithParam<const char*> {};

// One row of the app-level table, where loads is the recorded decision and opened says whether the
// device received the URL.
struct Navigation {
    const char* name;
    std::string url;
    NavigationType type;
    bool inFrame;
    bool loads;
    bool opened;
    std::vector<std::string> log;
};

}  // namespace

// The same rules as VoteTable, traced through a launched app. The config allows *.example.com for
// navigation and tel: for intents, and each row's outcome is judged by the difference its
// navigation makes to the page's decisions, the device's opened list and the error log.
TEST_P(NavigationFilterAppTest, NavigationTable) {
    AppHarness app;
    app.registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine")
        .config("<allow-navigation href=\"https://*.example.com/*\"/>\n<allow-intent href=\"tel:*\"/>\n")
        .feature("IntentAndNavigationFilter", "BRSIntentAndNavigationFilter", true)
        .www("index.html", "<html></html>");
    // *GetParam() is the first character, so this tests for a non-empty engine name.
    if (*GetParam()) app.preference("BriselWebViewEngine", GetParam());
    app.launch();
    app.runUntilIdle();

    auto controller = app.viewController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->webView());
    auto page = SimulatedPage::of(*controller->webView());
    ASSERT_TRUE(page);
    // The default engine gives the legacy web view kind; naming the newer engine gives the modern
    // kind.
    ASSERT_EQ(page->kind(), *GetParam() ? platform::WebViewKind::Modern : platform::WebViewKind::Legacy);
    // The first recorded decision is the start page's own load, so each later navigation adds
    // exactly one decision.
    ASSERT_FALSE(page->decisions().empty());
    EXPECT_EQ(page->decisions().front().allowed, true) << "the start page (a file URL) loads";
    const auto startPage = page->frameUrl();
    ASSERT_TRUE(startPage);
    EXPECT_TRUE(startPage->isFileUrl()) << startPage->absoluteString();

    const std::string web = "https://www.example.com/level2.html";
    const std::string tel = "tel:5551234";
    const std::string outside = "https://evil.org/";
    const std::vector<Navigation> navigations = {
        {"link to an allowed page", web, NavigationType::LinkActivated, false, true, false, {}},
        {"form to an allowed page", "https://api.example.com/post", NavigationType::FormSubmitted, false, true, false, {}},
        {"frame to an allowed page", "https://ads.example.com/frame", NavigationType::Other, true, true, false, {}},
        {"link to an intent", tel, NavigationType::LinkActivated, false, false, true, {}},
        {"link to an intent in a frame", tel, NavigationType::LinkActivated, true, false, true, {}},
        {"form to an intent", tel, NavigationType::FormSubmitted, false, false, false, {}},
        {"other to an intent, top level", tel, NavigationType::Other, false, false, true, {}},
        {"other to an intent in a frame", tel, NavigationType::Other, true, false, false, {}},
        {"link outside", outside, NavigationType::LinkActivated, false, false, false,
         {internalLine(outside), externalLine(outside)}},
        {"form outside", outside, NavigationType::FormSubmitted, false, false, false, {internalLine(outside)}},
        {"other outside in a frame", outside, NavigationType::Other, true, false, false, {internalLine(outside)}},
    };
    for (const auto& n : navigations) {
        SCOPED_TRACE(n.name);
        // Counts are taken before each navigation, so the checks below measure only what that
        // navigation added.
        app.log().clear();
        const auto openedBefore = SimulatedDevice::shared().openedUrls().size();
        const auto decisionsBefore = page->decisions().size();
        // A name other than the main frame's makes the navigation happen inside a frame.
        page->navigate(url(n.url), n.type, n.inFrame ? "game-frame" : SimulatedPage::kMainFrame);
        app.runUntilIdle();

        ASSERT_EQ(page->decisions().size(), decisionsBefore + 1);
        const auto& decision = page->decisions().back();
        EXPECT_EQ(decision.action.request->url->absoluteString(), n.url);
        EXPECT_EQ(decision.allowed, n.loads);
        const auto& opened = SimulatedDevice::shared().openedUrls();
        ASSERT_EQ(opened.size(), openedBefore + (n.opened ? 1 : 0));
        if (n.opened) {
            EXPECT_EQ(opened.back().absoluteString(), n.url);
        }
        std::vector<std::string> errors;
        for (const auto& line : app.log().lines())
            if (line.rfind("ERROR", 0) == 0) errors.push_back(line);
        EXPECT_EQ(errors, n.log);
        if (!n.loads) {
            // For a refused or handed-off navigation, the error lines must be the whole log.
            EXPECT_EQ(app.log().lines(), n.log) << "a refused navigation logs nothing else";
        }
        // Keep the main frame on the start page so that frames keep the same main document.
        if (n.loads && !n.inFrame) {
            page->navigate(*startPage, NavigationType::Other);
            app.runUntilIdle();
        }
    }
}

// Parameter values cannot name instances directly because one is empty, so the lambda maps "" to
// "Older" and the engine class to "Newer".
INSTANTIATE_TEST_SUITE_P(Engines, NavigationFilterAppTest, ::testing::Values("", "BRSWKWebViewEngine"),
                         [](const auto& instance) { return std::string(*instance.param ? "Newer" : "Older"); });
