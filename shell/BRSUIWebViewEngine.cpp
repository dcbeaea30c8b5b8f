#include "shell/BRSUIWebViewEngine.h"

#include <array>
#include <string_view>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/ui/View.h"
#include "shell/BRSBridgeWire.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSNavigationPolicy.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSUIWebViewDelegate.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/internal/BRSCommandQueue.h"

using platform::format;
using platform::log;

namespace {

// A pagination preference: its lower-cased word's place in the list; 0 when absent or unknown.
template <std::size_t N>
int paginationSetting(const BRSSettings& settings, std::string_view key, const std::array<std::string_view, N>& words) {
    auto value = briselSettingForKey(settings, key);
    if (!value) return 0;
    const std::string word = platform::toLower(*value);
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return static_cast<int>(i);
    return 0;
}

std::shared_ptr<BRSPluginHost> viewControllerOf(const std::shared_ptr<BRSPlugin>& engine) {
    return engine ? engine->viewController() : nullptr;
}

// The engine's web view, as the object of the notifications about it.
std::shared_ptr<platform::View> engineViewOf(const std::shared_ptr<BRSPlugin>& engine) {
    auto protocol = std::dynamic_pointer_cast<BRSWebViewEngineProtocol>(engine);
    return protocol ? protocol->engineWebView() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// BRSUIWebViewEngine

bool BRSUIWebViewEngine::initWithFrame(const platform::Rect& frame) {
    webView_ = platform::LegacyWebView::create(frame);
    // The app's main web view is the one whose pages may load the app's own schemes.
    webView_->setServesUrlLoadingHandlers(true);
    log("Using UIWebView");
    return true;
}

void BRSUIWebViewEngine::pluginInitialize() {
    if (!webView_) return;
    std::weak_ptr<BRSPlugin> self = std::static_pointer_cast<BRSPlugin>(weak_from_this().lock());
    navWebViewDelegate_ = std::make_shared<BRSUIWebViewNavigationDelegate>(self);
    uiWebViewDelegate_ = std::make_shared<BRSUIWebViewDelegate>(navWebViewDelegate_);
    webView_->setDelegate(uiWebViewDelegate_);
    auto delegate = commandDelegate();
    auto settings = delegate ? delegate->settings() : nullptr;
    if (settings) updateSettings(*settings);
}

bool BRSUIWebViewEngine::loadRequest(const platform::UrlRequest& request) {
    if (!webView_) return false;
    requestedURL_ = request.url;
    webView_->loadRequest(request);
    return false;
}

bool BRSUIWebViewEngine::loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) {
    if (!webView_) return false;
    requestedURL_ = baseURL ? baseURL : platform::Url::parse("about:blank");
    webView_->loadHTMLString(html, baseURL);
    return false;
}

void BRSUIWebViewEngine::evaluateJavaScript(const std::string& script, EvaluationCompletion completion) {
    // Held for the call: the script may run page commands that drop the engine's last owner.
    auto view = webView_;
    if (!view) {
        if (completion) completion(platform::Json(""), std::nullopt);
        return;
    }
    // Synchronous while the page answers in time; a page that stopped answering gets this script
    // (and its result reaches the completion) once it answers again, in the order given.
    view->evaluateJavaScript(script, [completion = std::move(completion)](const std::string& result) {
        if (completion) completion(platform::Json(result), std::nullopt);
    });
}

std::optional<platform::Url> BRSUIWebViewEngine::URL() const {
    if (!webView_) return std::nullopt;
    if (auto request = webView_->request()) return request->url;
    // The first load has been asked for but shows nothing yet: it is the page's address already,
    // so the start page is not loaded a second time while it is on its way.
    return webView_->isLoading() ? requestedURL_ : std::nullopt;
}

bool BRSUIWebViewEngine::canLoadRequest(const platform::UrlRequest&) const { return true; }

void BRSUIWebViewEngine::updateWithInfo(const BRSWebViewEngineInfo& info) {
    if (info.uiWebViewDelegate && webView_) {
        // The navigation delegate stays in its field but hears nothing more.
        uiWebViewDelegate_ = std::make_shared<BRSUIWebViewDelegate>(info.uiWebViewDelegate);
        webView_->setDelegate(uiWebViewDelegate_);
    }
    if (info.webViewPreferences) updateSettings(*info.webViewPreferences);
}

void BRSUIWebViewEngine::updateSettings(const BRSSettings& settings) {
    if (!webView_) return;
    platform::LegacyWebView& view = *webView_;
    view.setScalesPageToFit(briselBoolSettingForKey(settings, "EnableViewportScale", false));
    view.setAllowsInlineMediaPlayback(briselBoolSettingForKey(settings, "AllowInlineMediaPlayback", false));
    view.setMediaPlaybackRequiresUserAction(briselBoolSettingForKey(settings, "MediaPlaybackRequiresUserAction", true));
    view.setMediaPlaybackAllowsAirPlay(briselBoolSettingForKey(settings, "MediaPlaybackAllowsAirPlay", true));
    view.setKeyboardDisplayRequiresUserAction(
        briselBoolSettingForKey(settings, "KeyboardDisplayRequiresUserAction", true));
    view.setSuppressesIncrementalRendering(briselBoolSettingForKey(settings, "SuppressesIncrementalRendering", false));
    view.setGapBetweenPages(briselFloatSettingForKey(settings, "GapBetweenPages", 0.0));
    view.setPageLength(briselFloatSettingForKey(settings, "PageLength", 0.0));

    if (auto scrollView = view.scrollView()) {
        if (briselBoolSettingForKey(settings, "DisallowOverscroll", false)) scrollView->setBounces(false);
        // "fast" keeps the rate the web view chose (its own fast rate); anything else is normal.
        if (briselSettingForKey(settings, "UIWebViewDecelerationSpeed") != "fast")
            scrollView->setDecelerationRate(platform::kScrollViewDecelerationRateNormal);
    }

    static constexpr std::array<std::string_view, 2> kBreakingModes{"page", "column"};
    static constexpr std::array<std::string_view, 5> kModes{"unpaginated", "lefttoright", "toptobottom", "bottomtotop",
                                                            "righttoleft"};
    view.setPaginationBreakingMode(paginationSetting(settings, "PaginationBreakingMode", kBreakingModes));
    view.setPaginationMode(paginationSetting(settings, "PaginationMode", kModes));
}

// ---------------------------------------------------------------------------------------------
// BRSUIWebViewNavigationDelegate

BRSUIWebViewNavigationDelegate::BRSUIWebViewNavigationDelegate(std::weak_ptr<BRSPlugin> enginePlugin)
    : enginePlugin_(std::move(enginePlugin)) {}

std::optional<bool> BRSUIWebViewNavigationDelegate::shouldStartLoadWithRequest(
    platform::LegacyWebView&, const std::shared_ptr<const platform::UrlRequest>& request,
    platform::LegacyNavigationType navigationType) {
    if (!request || !request->url) return false;
    const platform::Url& url = *request->url;
    // Held for the whole decision: the page's commands run inside it.
    const auto viewController = viewControllerOf(enginePlugin());

    // The page signals queued commands: fetch and run them; the navigation itself never loads.
    if (url.scheme() == BRSBridgeWire::kCommandScheme) {
        if (auto queue = viewController ? viewController->commandQueue() : nullptr) {
            queue->fetchCommandsFromJs();
            queue->executePending();
        }
        return false;
    }

    switch (brsVoteOnNavigation(viewController.get(), *request, static_cast<int>(navigationType))) {
        case BRSNavigationVote::Refuse: return false;
        case BRSNavigationVote::HandToSystem: brsHandNavigationToSystem(url); return false;
        case BRSNavigationVote::Allow: break;
    }
    if (request->mainDocumentUrl == request->url) lastPageUrl_ = url;
    return true;
}

void BRSUIWebViewNavigationDelegate::webViewDidStartLoad(platform::LegacyWebView&) {
    log("Resetting plugins due to page load.");
    const auto engine = enginePlugin();
    const auto viewController = viewControllerOf(engine);
    if (auto queue = viewController ? viewController->commandQueue() : nullptr) queue->resetRequestId();
    if (auto view = engineViewOf(engine)) platform::NotificationCenter::defaultCenter().post(BRSPluginResetNotification, view);
}

void BRSUIWebViewNavigationDelegate::webViewDidFinishLoad(platform::LegacyWebView& webView) {
    const auto request = webView.request();
    std::optional<std::string> address;
    if (request && request->url) address = request->url->absoluteString();
    log(format("Finished load of: %@", address));

    const auto engine = enginePlugin();
    const auto viewController = viewControllerOf(engine);
    if (viewController) viewController->userAgentLock().release();
    // (The simulated platform shows no network-activity indicator, so there is none to hide.)
    if (auto view = engineViewOf(engine)) platform::NotificationCenter::defaultCenter().post(BRSPageDidLoadNotification, view);
}

void BRSUIWebViewNavigationDelegate::didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) {
    const auto viewController = viewControllerOf(enginePlugin());
    if (viewController) viewController->userAgentLock().release();
    const auto errorPage = brsErrorPageAfterFailedLoad(error, viewController ? viewController->errorURL() : std::nullopt,
                                                       lastPageUrl_, BRSErrorPageEscaping::UrlPathAllowed);
    if (errorPage) webView.loadRequest(platform::UrlRequest(*errorPage));
}
