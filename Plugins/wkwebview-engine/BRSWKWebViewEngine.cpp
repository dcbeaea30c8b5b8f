/*
 * Builds and drives the engine over the newer web view. initWithFrame makes a first web view on
 * the shared process pool, and pluginInitialize then replaces it with the real one, which takes
 * over the first one's frame and is wired to the weak message forwarder, the UI delegate, a
 * navigation delegate and the app's settings. Loads record the address asked for, so URL() can
 * report it before the view has one. The navigation callbacks put the shared navigation vote into
 * effect, release the view controller's user agent lock when a load ends either way, post reset
 * and page-loaded notifications with the web view, and load an error page after a failure. A
 * return to the foreground or a terminated content process leads to a reload.
 */
#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"

#include "Plugins/wkwebview-engine/BRSWKProcessPoolFactory.h"
#include "Plugins/wkwebview-engine/BRSWKWeakScriptMessageHandler.h"
#include "Plugins/wkwebview-engine/BRSWKWebViewUIDelegate.h"
#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/web/UserContentController.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSNavigationPolicy.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSUserAgentUtil.h"

using platform::format;
using platform::log;

namespace {

// The older web view's number for "other" navigations, which plugins expect.
constexpr int kLegacyNavigationTypeOther = 5;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and set-up

bool BRSWKWebViewEngine::initWithFrame(const platform::Rect& frame) {
    // A default configuration, but on the process pool that the real web view will use: this
    // first web view, replaced in pluginInitialize, then starts no web processes of its own.
    engineWebView_ = platform::WebView::create(frame, createConfigurationFromSettings(nullptr));
    // False only when the platform returns no web view; engineWebView_ then stays empty, and every
    // loading method below returns early.
    if (!engineWebView_) return false;
    // Lets the plugin base's webView() answer with this engine's web view too.
    setWebViewEngine(std::dynamic_pointer_cast<BRSWebViewEngineProtocol>(weak_from_this().lock()));
    return true;
}

// Expects initWithFrame to have run first: the new web view copies the first view's frame, and
// without it the frame is an empty rect.
void BRSWKWebViewEngine::pluginInitialize() {
    auto delegate = commandDelegate();
    // Without a command delegate the settings are null, so the configuration keeps its defaults
    // and updateSettings is skipped further down.
    BRSSettingsRef settings = delegate ? delegate->settings() : nullptr;

    std::optional<std::string> title;
    // The panels get a title only when CFBundleDisplayName is present and is a string; any other
    // value leaves the title empty.
    if (auto name = platform::Bundle::main()->objectForInfoDictionaryKey("CFBundleDisplayName"); name && name->is_string())
        title = name->get<std::string>();
    uiDelegate_ = std::make_shared<BRSWKWebViewUIDelegate>(std::move(title));

    // The user content controller keeps the forwarder and not the engine, so the engine's lifetime
    // depends only on its other owners.
    auto forwarder = std::make_shared<BRSWKWeakScriptMessageHandler>(weakAs<BRSWKWebViewEngine>());
    auto userContentController = std::make_shared<platform::UserContentController>();
    userContentController->addScriptMessageHandler(forwarder, kMessageName);

    // Built from the same settings as the first view and on the same shared process pool, with
    // this user content controller added to it.
    auto configuration = createConfigurationFromSettings(settings);
    configuration.userContentController = userContentController;

    const platform::Rect frame = engineWebView_ ? engineWebView_->frame() : platform::Rect{};
    auto webView = platform::WebView::create(frame, std::move(configuration));
    if (!webView) return;  // the platform took the newer web view away since initWithFrame
    // This engine's own UI delegate is the default, and the view controller's delegate replaces it
    // just below when there is one.
    webView->setUIDelegate(uiDelegate_);
    // The first web view is released here, and from now on every method works on this one.
    engineWebView_ = webView;

    auto controller = viewController();
    // The view controller's user agent is applied before any load, so the first request already
    // carries it.
    if (controller) webView->setCustomUserAgent(controller->userAgent());

    if (auto uiDelegate = controller ? controller->webViewUIDelegate() : nullptr) webView->setUIDelegate(uiDelegate);
    // The view controller's navigation delegate has priority; otherwise this engine handles
    // navigation through a weak reference.
    if (auto navigationDelegate = controller ? controller->webViewNavigationDelegate() : nullptr)
        webView->setNavigationDelegate(navigationDelegate);
    else
        webView->setNavigationDelegate(weakAs<BRSWKWebViewEngine>());

    // Runs after engineWebView_ has been replaced, so the settings reach the real view and not the
    // first one that was discarded.
    if (settings) updateSettings(*settings);

    log("BRSWKWebViewEngine will reload WKWebView if required on resume");
    std::weak_ptr<BRSWKWebViewEngine> weakSelf = weakAs<BRSWKWebViewEngine>();
    // The observer holds only a weak reference, so a foreground notification that arrives after
    // the engine is gone does nothing.
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::UIApplicationWillEnterForegroundNotification, nullptr,
        [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock()) self->onAppWillEnterForeground();
        },
        weak_from_this());
    log("Using WKWebView");
}

// The process pool is set even without settings. The defaults are: inline playback off, user
// action required for media, incremental rendering on and AirPlay allowed.
platform::WebViewConfiguration BRSWKWebViewEngine::createConfigurationFromSettings(const BRSSettingsRef& settings) const {
    platform::WebViewConfiguration configuration;
    configuration.processPool = BRSWKProcessPoolFactory::sharedFactory()->sharedProcessPool();
    if (!settings) return configuration;
    configuration.allowsInlineMediaPlayback = briselBoolSettingForKey(*settings, "AllowInlineMediaPlayback", false);
    configuration.mediaPlaybackRequiresUserAction =
        briselBoolSettingForKey(*settings, "MediaPlaybackRequiresUserAction", true);
    configuration.suppressesIncrementalRendering =
        briselBoolSettingForKey(*settings, "SuppressesIncrementalRendering", false);
    configuration.allowsAirPlayForMediaPlayback = briselBoolSettingForKey(*settings, "MediaPlaybackAllowsAirPlay", true);
    return configuration;
}

// Settings can be applied more than once (from pluginInitialize and from updateWithInfo); each
// call sets all of these values again from the keys or their defaults.
void BRSWKWebViewEngine::updateSettings(const BRSSettings& settings) {
    if (!engineWebView_) return;
    engineWebView_->configuration().preferences->setMinimumFontSize(
        briselFloatSettingForKey(settings, "MinimumFontSize", 0.0));

    // When there is no scrollView, bouncing is turned off on any direct subview that is a scroll
    // view.
    if (briselBoolSettingForKey(settings, "DisallowOverscroll", false)) {
        if (auto scrollView = engineWebView_->scrollView()) {
            scrollView->setBounces(false);
        } else {
            for (const auto& subview : engineWebView_->subviews())
                if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(subview)) scroll->setBounces(false);
        }
    }

    auto speed = briselSettingForKey(settings, "WKWebViewDecelerationSpeed");
    // The WK key has priority, and the older UIWebView key is read only when it is absent. For
    // example, "fast" in either key gives the fast rate, while any other value or a missing key
    // gives the normal rate.
    if (!speed) speed = briselSettingForKey(settings, "UIWebViewDecelerationSpeed");
    if (auto scrollView = engineWebView_->scrollView())
        scrollView->setDecelerationRate(speed == "fast" ? platform::kScrollViewDecelerationRateFast
                                                        : platform::kScrollViewDecelerationRateNormal);

    engineWebView_->setAllowsBackForwardNavigationGestures(
        briselBoolSettingForKey(settings, "AllowBackForwardNavigationGestures", false));
}

// Every part of the info is optional and only the parts present are applied. A handler entry is
// skipped when the handler is null or the view has no user content controller.
void BRSWKWebViewEngine::updateWithInfo(const BRSWebViewEngineInfo& info) {
    if (!engineWebView_) return;
    if (info.scriptMessageHandlers) {
        auto controller = engineWebView_->configuration().userContentController;
        for (const auto& [name, handler] : *info.scriptMessageHandlers)
            if (handler && controller) controller->addScriptMessageHandler(handler, name);
    }
    if (info.wkNavigationDelegate) engineWebView_->setNavigationDelegate(info.wkNavigationDelegate);
    if (info.wkUIDelegate) engineWebView_->setUIDelegate(info.wkUIDelegate);
    // The preferences go through updateSettings, so the same keys and defaults apply as at
    // start-up.
    if (info.webViewPreferences) updateSettings(*info.webViewPreferences);
}

// ---------------------------------------------------------------------------------------------
// Loading and evaluation

bool BRSWKWebViewEngine::canLoadRequest(const platform::UrlRequest&) const {
    // Any URL that is not a file URL can be asked for; file URLs too, since this platform's web
    // view loads them with read access to a folder.
    return true;
}

bool BRSWKWebViewEngine::loadRequest(const platform::UrlRequest& request) {
    if (!engineWebView_) return false;
    if (!canLoadRequest(request)) {
        const std::string engineName = className().empty() ? kClassName : className();
        const std::optional<std::string> requestUrl =
            request.url ? std::optional<std::string>(request.url->absoluteString()) : std::nullopt;
        const std::string html = format(
            "<!doctype html><title>Error</title><div style='font-size:2em'>   <p>The WebView engine '%@' is unable to "
            "load the request: %@</p>   <p>Most likely the cause of the error is that the loading of file urls is not "
            "supported in iOS %@.</p></div>",
            engineName, requestUrl, platform::SimulatedDevice::shared().systemVersion());
        return loadHTMLString(html, std::nullopt);
    }
    // Recorded before the load starts, so that URL() can answer with this address while the web
    // view has none yet.
    requestedURL_ = request.url;
    if (request.url && request.url->isFileUrl())
        return engineWebView_->loadFileURL(*request.url, request.url->deletingLastPathComponent()) != nullptr;
    return engineWebView_->loadRequest(request) != nullptr;
}

bool BRSWKWebViewEngine::loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) {
    if (!engineWebView_) return false;
    // Without a base URL the recorded address is about:blank, and URL() reports that while the
    // HTML is still loading.
    requestedURL_ = baseURL ? baseURL : platform::Url::parse("about:blank");
    return engineWebView_->loadHTMLString(html, baseURL) != nullptr;
}

void BRSWKWebViewEngine::evaluateJavaScript(const std::string& script, EvaluationCompletion completion) {
    // Without a web view the completion is dropped and never called.
    if (engineWebView_) engineWebView_->evaluateJavaScript(script, std::move(completion));
}

std::optional<platform::Url> BRSWKWebViewEngine::URL() const {
    if (!engineWebView_) return std::nullopt;
    // The web view's own URL comes first; requestedURL_ is used only while a load is still in
    // progress.
    if (auto url = engineWebView_->URL()) return url;
    // A load asked for but not shown yet is the page's address already, so the start page is not
    // loaded a second time while it is on its way.
    return engineWebView_->isLoading() ? requestedURL_ : std::nullopt;
}

bool BRSWKWebViewEngine::defaultResourcePolicyForURL(const std::optional<platform::Url>& url) {
    // The decision is left entirely to the shell's shared default policy.
    return brsLoadsByDefault(url);
}

// ---------------------------------------------------------------------------------------------
// Reloads

bool BRSWKWebViewEngine::shouldReloadWebView() const {
    // False when there is no web view, which lets onAppWillEnterForeground call reload without
    // checking the pointer again.
    return engineWebView_ && shouldReloadWebView(engineWebView_->URL(), engineWebView_->title());
}

bool BRSWKWebViewEngine::shouldReloadWebView(const std::optional<platform::Url>& url,
                                             const std::optional<std::string>& title) {
    // A missing title alone is enough to reload. For example, url about:blank with title "Game"
    // gives true, url index.html with title "Game" gives false, and any url with no title gives
    // true.
    return !title || (url && url->absoluteString() == "about:blank");
}

void BRSWKWebViewEngine::onAppWillEnterForeground() {
    if (!shouldReloadWebView()) return;
    log("BRSWKWebViewEngine reloading!");
    // Reloads the page the view currently shows; it does not load requestedURL_ again.
    engineWebView_->reload();
}

// Reloads the web view passed in by the callback, not engineWebView_.
void BRSWKWebViewEngine::webContentProcessDidTerminate(platform::WebView& webView) { webView.reload(); }

// ---------------------------------------------------------------------------------------------
// Commands from the page

void BRSWKWebViewEngine::didReceiveScriptMessage(platform::UserContentController&,
                                                 platform::ScriptMessage message) {
    // Only the game page itself may send commands; an embedded frame of another origin may not.
    if (message.name != kMessageName || !message.frameInfo.isMainFrame) return;
    // The body moves into the command: a file's Base64 text is not copied.
    if (auto controller = viewController())
        controller->executeCommand(BRSInvokedUrlCommand::commandFromJson(std::move(message.body)));
}

// ---------------------------------------------------------------------------------------------
// Navigation

void BRSWKWebViewEngine::decidePolicyForNavigationAction(platform::WebView&, const platform::NavigationAction& action,
                                                         platform::PolicyDecisionHandler decisionHandler) {
    // Used when an action carries no request, so the vote still gets a request, just one without a
    // URL.
    static const platform::UrlRequest kNoRequest;
    const platform::UrlRequest& request = action.request ? *action.request : kNoRequest;
    int navigationType = static_cast<int>(action.navigationType);
    // Every other navigation type is passed on as its platform enum value; only Other is
    // renumbered.
    if (action.navigationType == platform::NavigationType::Other) navigationType = kLegacyNavigationTypeOther;

    // The vote has three outcomes: Allow lets the load go ahead, HandToSystem cancels it and opens
    // the URL outside the app, and anything else just cancels it.
    const auto vote = brsVoteOnNavigation(viewController().get(), request, navigationType);
    if (vote == BRSNavigationVote::Allow) {
        decisionHandler(platform::NavigationActionPolicy::Allow);
        return;
    }
    // A hand-off without a URL is simply cancelled; nothing is opened.
    if (vote == BRSNavigationVote::HandToSystem && request.url) brsHandNavigationToSystem(*request.url);
    decisionHandler(platform::NavigationActionPolicy::Cancel);
}

void BRSWKWebViewEngine::didStartProvisionalNavigation(platform::WebView&, const std::shared_ptr<platform::Navigation>&) {
    // Posted at the start of every main-frame load attempt, before the page has any content.
    postWithWebView(BRSPluginResetNotification);
}

void BRSWKWebViewEngine::didFinishNavigation(platform::WebView&, const std::shared_ptr<platform::Navigation>&) {
    // The lock is released before the page-loaded notification, so observers already see it
    // released.
    releaseUserAgentLock();
    postWithWebView(BRSPageDidLoadNotification);
}

void BRSWKWebViewEngine::didFailProvisionalNavigation(platform::WebView&,
                                                      const std::shared_ptr<platform::Navigation>& navigation,
                                                      const platform::Error& error) {
    // Failures before and after the first response are handled the same way.
    handleLoadFailure(navigation, error);
}

void BRSWKWebViewEngine::didFailNavigation(platform::WebView&, const std::shared_ptr<platform::Navigation>& navigation,
                                           const platform::Error& error) {
    handleLoadFailure(navigation, error);
}

void BRSWKWebViewEngine::handleLoadFailure(const std::shared_ptr<platform::Navigation>& navigation,
                                           const platform::Error& error) {
    // Released here too, so a failed load does not leave the lock held.
    releaseUserAgentLock();
    const auto controller = viewController();
    // The navigation or its request may be missing, and the failed URL is then passed as empty.
    const auto failedRequest = navigation ? navigation->request() : nullptr;
    // The error page is chosen from the error, the view controller's error URL and the failed URL,
    // using Legacy escaping; when none results, nothing more is loaded.
    const auto errorPage = brsErrorPageAfterFailedLoad(error, controller ? controller->errorURL() : std::nullopt,
                                                       failedRequest ? failedRequest->url : std::nullopt,
                                                       BRSErrorPageEscaping::Legacy);
    // The error page is loaded as an ordinary request and goes through
    // decidePolicyForNavigationAction like any other load.
    if (errorPage && engineWebView_) engineWebView_->loadRequest(platform::UrlRequest(*errorPage));
}

void BRSWKWebViewEngine::releaseUserAgentLock() {
    // Does nothing when there is no view controller.
    if (auto controller = viewController()) controller->userAgentLock().release();
}

void BRSWKWebViewEngine::postWithWebView(const char* name) {
    // Posted with the web view as a plain view: observers filter on that very object.
    std::shared_ptr<platform::View> view = engineWebView_;
    // Observers receive the view as an untyped pointer, which they compare against their own
    // reference to the web view.
    platform::NotificationCenter::defaultCenter().post(name, std::static_pointer_cast<void>(view));
}
