/*
 * Routes the page's browser actions through inOrder, which runs each one at once or queues it
 * behind a cookie clearing started by openInInAppBrowser; the deletion callback clears
 * clearingCookies_ and runWaitingActions drains the queue. An open's action sets callbackId_, and
 * sendEvent reports the window's loadstart, loadstop, loaderror and exit reports to that callback.
 * Injections whose callback id matches kCallbackIdPattern are kept in pendingInjections_ until a
 * return-scheme load carrying that id is answered once. previousStatusBarStyle_ doubles as the
 * shown state: -1 means hidden, and showWindow, hideWindow and browserExit move it between states.
 */
#include "Plugins/in-app-browser/BRSInAppBrowser.h"

#include <utility>

#include "Plugins/in-app-browser/BRSInAppBrowserWire.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebCookies.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPluginResult.h"
#include "shell/BRSSettings.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/BRSWebViewEngineProtocol.h"

using platform::Json;
using platform::Url;
using namespace BRSInAppBrowserWire;

namespace {

// A return URL's host must match this whole, e.g. "InAppBrowser42"; "InAppBrowser" with no digits
// or with eleven digits fails.
constexpr const char* kCallbackIdPattern = "^InAppBrowser[0-9]{1,10}$";
// A command whose callback id equals this is treated as asking for no answer, so inject falls back
// to the plain template.
constexpr const char* kNoCallback = "INVALID";

// Fills a template in one pass: what is put in is never read as part of the template.
std::string fillTemplate(std::string_view text, const std::optional<std::string>& callbackId, std::string_view source) {
    // With an id, "%%@" is tested before "%@", so "f(%@,%%@)" with id "InAppBrowser7" and source
    // "[1]" gives "f(InAppBrowser7,[1])". Without an id, "%%@" is not special: the first "%" is
    // copied and the following "%@" takes the source.
    std::string out;
    out.reserve(text.size() + source.size() + (callbackId ? callbackId->size() : 0));
    for (std::size_t i = 0; i < text.size();) {
        if (callbackId && text.substr(i, 3) == "%%@") {
            out += source;
            i += 3;
        } else if (text.substr(i, 2) == "%@") {
            out += callbackId ? std::string_view(*callbackId) : source;
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The compact JSON form of a value.
std::optional<std::string> jsonForm(const Json& value) {
    // A failed dump makes injectDeferredObject skip the wrapped evaluation after the bootstrap has
    // already run.
    try {
        return value.dump();
    } catch (const Json::exception&) {
        return std::nullopt;  // text that is not UTF-8
    }
}

// An empty string when the window has no current URL, so every load event still carries a "url"
// key.
std::string text(const std::optional<Url>& url) { return url ? url->absoluteString() : std::string(); }

}  // namespace

const BRSPlugin::ActionTable& BRSInAppBrowser::actionTable() const {
    // Built once and shared by every instance; each action name maps to the member function that
    // receives the command.
    static const ActionTable table{
        action("open", &BRSInAppBrowser::open),
        action("close", &BRSInAppBrowser::close),
        action("show", &BRSInAppBrowser::show),
        action("hide", &BRSInAppBrowser::hide),
        action("injectScriptCode", &BRSInAppBrowser::injectScriptCode),
        action("injectScriptFile", &BRSInAppBrowser::injectScriptFile),
        action("injectStyleCode", &BRSInAppBrowser::injectStyleCode),
        action("injectStyleFile", &BRSInAppBrowser::injectStyleFile),
    };
    return table;
}

void BRSInAppBrowser::pluginInitialize() {
    // -1 marks the window as not shown, so showWindow's check starts from the hidden state.
    previousStatusBarStyle_ = -1;
    // The pattern is compiled again lazily by the next isValidCallbackId.
    callbackIdPattern_.reset();
}

void BRSInAppBrowser::onReset() {
    // The page that called the waiting actions is gone.
    waitingActions_.clear();
    // Queued actions are dropped before closing, so nothing from the gone page runs against a
    // later one.
    closeWindow();
}

// ---------------------------------------------------------------------------------------------
// Page actions

void BRSInAppBrowser::open(const BRSInvokedUrlCommand& command) {
    const Json urlArgument = command.argumentAtIndex(0);
    const Json targetArgument = command.argumentAtIndex(1, "_self");
    // Options are read as text with "" as default; the target defaults to "_self".
    const Json optionsArgument = command.argumentAtIndex(2, "", BRSValueClass::Text);

    std::optional<Url> url;
    // A URL argument that is not a string leaves url empty; the action is still queued, so it
    // still takes over the callback before returning.
    if (urlArgument.is_string()) {
        // Relative to the page that asks, as it is now.
        const auto engine = webViewEngine();
        const auto base = engine ? engine->URL() : std::nullopt;
        const auto& given = urlArgument.get_ref<const std::string&>();
        url = base ? Url::parse(given, *base) : Url::parse(given);
    }
    std::string target = targetArgument.is_string() ? targetArgument.get<std::string>() : "_self";
    // An app-store host goes to the system whatever target was asked.
    if (url && isSystemUrl(*url)) target = "_system";
    // Everything is captured by value because the action may run after this command has returned.
    const bool taken = inOrder("open", [this, id = command.callbackId(), url, target = std::move(target),
                                        options = optionsArgument.get<std::string>()] {
        // From now on events go to this callback, whatever happens below.
        callbackId_ = id;
        if (!url) return;
        // Any target other than "_self" and "_system", such as "_blank", opens the in-app window.
        if (target == "_self")
            openInBriselWebView(*url, options);
        else if (target == "_system")
            openInSystem(*url);
        else
            openInInAppBrowser(*url, options);
    });

    BRSPluginResult::Ptr result;
    if (!url)
        result = BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusError, "incorrect number of arguments");
    else if (!taken)
        result = BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusError, "too many browser actions wait");
    else
        result = BRSPluginResult::resultWithStatus(BRSCommandStatusOK);
    // Every answer keeps the callback, errors included, so the load and exit events can follow on
    // the same id; this answer is sent before a queued action runs.
    result->setKeepCallback(true);
    if (auto delegate = commandDelegate()) delegate->sendPluginResult(*result, command.callbackId());
}

void BRSInAppBrowser::close(const BRSInvokedUrlCommand&) {
    // Close, show and hide queue like open, so they act on the window a waiting open will create.
    inOrder("close", [this] { closeWindow(); });
}

void BRSInAppBrowser::show(const BRSInvokedUrlCommand&) {
    inOrder("show", [this] { showWindow(); });
}

void BRSInAppBrowser::hide(const BRSInvokedUrlCommand&) {
    inOrder("hide", [this] { hideWindow(); });
}

void BRSInAppBrowser::injectScriptCode(const BRSInvokedUrlCommand& command) {
    // Script code has no plain template: without an answer the source is evaluated as it is.
    inject(command, kScriptCodeWithCallback, std::nullopt);
}

void BRSInAppBrowser::injectScriptFile(const BRSInvokedUrlCommand& command) {
    inject(command, kScriptFileWithCallback, kScriptFile);
}

void BRSInAppBrowser::injectStyleCode(const BRSInvokedUrlCommand& command) {
    inject(command, kStyleCodeWithCallback, kStyleCode);
}

void BRSInAppBrowser::injectStyleFile(const BRSInvokedUrlCommand& command) {
    inject(command, kStyleFileWithCallback, kStyleFile);
}

void BRSInAppBrowser::inject(const BRSInvokedUrlCommand& command, std::string_view withCallback,
                             std::optional<std::string_view> withoutCallback) {
    Json source = command.argumentAtIndex(0);
    if (source.is_null()) {
        platform::log("InAppBrowser: an inject action without a source does nothing");
        return;
    }
    std::optional<Wrapper> wrapper;
    const auto& id = command.callbackId();
    // Any id other than kNoCallback picks the answering template; no id and no plain template
    // leaves the source unwrapped.
    if (id && *id != kNoCallback)
        wrapper = Wrapper{withCallback, *id};
    else if (withoutCallback)
        wrapper = Wrapper{*withoutCallback, std::nullopt};
    // The wrapper's text views static template constants, so it stays valid while the action
    // waits.
    inOrder("inject", [this, source = std::move(source), wrapper = std::move(wrapper)] {
        // Checked when the action runs, since the window may have closed while it waited.
        if (!window_) return;
        // Only ids of the return channel's form can ever be answered.
        if (wrapper && wrapper->callbackId && isValidCallbackId(*wrapper->callbackId))
            pendingInjections_.insert(*wrapper->callbackId);
        injectDeferredObject(source, wrapper);
    });
}

bool BRSInAppBrowser::inOrder(const char* name, std::function<void()> action) {
    // An action runs at once only when none wait, so it never overtakes earlier queued ones.
    if (!clearingCookies_ && waitingActions_.empty()) {
        action();
        return true;
    }
    // With kWaitingActionLimit (100) actions already waiting, the next one is dropped and false
    // tells open to answer with an error.
    if (waitingActions_.size() >= kWaitingActionLimit) {
        platform::log(platform::format("InAppBrowser: too many actions wait for cookies to be cleared; %@ was dropped",
                                       std::string(name)));
        return false;
    }
    waitingActions_.push_back(std::move(action));
    return true;
}

void BRSInAppBrowser::runWaitingActions() {
    // An open among them that clears cookies again makes the rest wait for that clearing.
    while (!clearingCookies_ && !waitingActions_.empty()) {
        // Taken off the queue before running because the action may queue more or start another
        // clearing, which stops the loop.
        auto action = std::move(waitingActions_.front());
        waitingActions_.pop_front();
        action();
    }
}

// ---------------------------------------------------------------------------------------------
// Operations

std::optional<std::string> BRSInAppBrowser::settingForKey(const std::string& key) const {
    const auto delegate = commandDelegate();
    const auto settings = delegate ? delegate->settings() : nullptr;
    // The key is lowercased before lookup, so "OverrideUserAgent" and "overrideuseragent" find the
    // same setting.
    return settings ? briselSettingForKey(*settings, platform::toLower(key)) : std::nullopt;
}

// Only the host is compared; scheme and path play no part.
bool BRSInAppBrowser::isSystemUrl(const Url& url) { return url.host() == platform::kAppStoreWebHost; }

void BRSInAppBrowser::openInBriselWebView(const Url& url, const std::string&) {
    // The options text is ignored here, and the result of loadRequest is discarded.
    if (auto engine = webViewEngine()) static_cast<void>(engine->loadRequest(platform::UrlRequest(url)));
}

void BRSInAppBrowser::openInSystem(const Url& url) {
    // Observers of the notification get the URL before the application is asked to open it.
    platform::NotificationCenter::defaultCenter().post(BRSPluginHandleOpenURLNotification, std::make_shared<Url>(url));
    platform::Application::shared().openURL(url);
}

void BRSInAppBrowser::openInInAppBrowser(const Url& url, const std::string& optionsText) {
    const auto options = BRSInAppBrowserOptions::parseOptions(optionsText);
    // The window is made once; a later open reuses it and only reapplies options, keeping the user
    // agent chosen at creation.
    if (!window_) {
        std::string userAgent = BRSUserAgentUtil::originalUserAgent();
        if (auto override = settingForKey("OverrideUserAgent")) userAgent = *override;
        // The append text is concatenated without a separator: "UA" plus "Game/1" gives
        // "UAGame/1".
        if (auto append = settingForKey("AppendUserAgent")) userAgent += *append;
        const auto delegate = commandDelegate();
        window_ = BRSInAppBrowserViewController::create(userAgent, delegate ? delegate->userAgent() : "", options);
        window_->setNavigationDelegate(sharedAs<BRSInAppBrowser>());
        if (auto host = viewController()) {
            if (auto orientation = host->screenOrientationDelegate()) window_->setOrientationDelegate(orientation);
        }
    }
    // Options are applied on every open, to a new window or an existing one.
    window_->showLocationBar(options->location());
    window_->showToolBar(options->toolbar(), options->toolbarposition());
    if (options->closebuttoncaption()) window_->setCloseButtonTitle(*options->closebuttoncaption());
    window_->setModalPresentationStyle(options->modalPresentationStyle());
    window_->setModalTransitionStyle(options->modalTransitionStyle());
    const auto& webView = window_->webView();
    // The option only turns bouncing off; leaving it unset does not turn bouncing back on.
    if (options->disallowoverscroll()) webView->scrollView()->setBounces(false);
    webView->setScalesPageToFit(options->enableviewportscale());
    webView->setMediaPlaybackRequiresUserAction(options->mediaplaybackrequiresuseraction());
    webView->setAllowsInlineMediaPlayback(options->allowinlinemediaplayback());
    webView->setKeyboardDisplayRequiresUserAction(options->keyboarddisplayrequiresuseraction());
    webView->setSuppressesIncrementalRendering(options->suppressesincrementalrendering());

    // Held weakly because this may run after the cookie deletion; if the plugin went or the window
    // was closed or replaced meanwhile, nothing happens.
    auto navigate = [weak = weakAs<BRSInAppBrowser>(), window = std::weak_ptr(window_), url,
                     hidden = options->hidden()] {
        auto self = weak.lock();
        auto shown = window.lock();
        if (!self || !shown || shown != self->window_) return;  // closed meanwhile
        shown->navigateTo(url);
        // With hidden set, the page loads without being shown; a later show presents it.
        if (!hidden) self->showWindow();
    };
    if (!options->clearcache() && !options->clearsessioncache()) {
        navigate();
        return;
    }
    // The window navigates once the cookies asked to go are gone; the actions called meanwhile
    // follow it.
    clearingCookies_ = true;
    // The first argument is true only when clearsessioncache alone asked for clearing; clearcache
    // wins when both are set.
    platform::WebCookies::deleteCookies(!options->clearcache(), kSparedCookieDomain,
                                        [weak = weakAs<BRSInAppBrowser>(), navigate = std::move(navigate)] {
                                            auto self = weak.lock();
                                            if (!self) return;
                                            // The flag is cleared before navigating and draining,
                                            // so drained actions run at once unless one of them
                                            // starts another clearing.
                                            self->clearingCookies_ = false;
                                            navigate();
                                            self->runWaitingActions();
                                        });
}

void BRSInAppBrowser::showWindow() {
    if (!window_) {
        platform::log("Tried to show IAB after it was closed.");
        return;
    }
    // Any value other than -1 means shown, so a second show is refused.
    if (previousStatusBarStyle_ != -1) {
        platform::log("Tried to show IAB while already shown");
        return;
    }
    // The style saved here is restored by browserExit.
    previousStatusBarStyle_ = platform::Application::shared().statusBarStyle();
    auto navigation = BRSInAppBrowserNavigationController::withRoot(window_);
    navigation->setOrientationDelegate(window_);
    navigation->setNavigationBarHidden(true);
    navigation->setModalPresentationStyle(window_->modalPresentationStyle());
    navigation->setModalTransitionStyle(window_->modalTransitionStyle());
    // Presentation runs on a later main-loop turn, so it checks that the window still exists.
    platform::dispatchMainAsync([weak = weakAs<BRSInAppBrowser>(), navigation] {
        auto self = weak.lock();
        if (!self || !self->window_) return;
        // A window of its own to present from, over the game's.
        auto host = std::make_shared<platform::Window>(platform::Screen::main().bounds());
        auto presenter = std::make_shared<BRSInAppBrowserPresenter>();
        host->setRootViewController(presenter);
        host->makeKeyAndVisible();
        presenter->presentViewController(navigation, true);
    });
}

void BRSInAppBrowser::hideWindow() {
    if (!window_) {
        platform::log("Tried to hide IAB after it was closed.");
        return;
    }
    if (previousStatusBarStyle_ == -1) {
        platform::log("Tried to hide IAB while already hidden");
        return;
    }
    // The saved style is overwritten now, while -1 is set only when the dispatched block runs; a
    // show called before then is refused.
    previousStatusBarStyle_ = platform::Application::shared().statusBarStyle();
    // A strong reference keeps the plugin alive until the block runs, unlike showWindow's weak
    // one.
    platform::dispatchMainAsync([self = sharedAs<BRSInAppBrowser>()] {
        if (!self->window_) return;
        self->previousStatusBarStyle_ = -1;
        if (auto presenter = self->window_->presentingViewController()) presenter->dismissViewController(true);
    });
}

void BRSInAppBrowser::closeWindow() {
    if (window_)
        window_->close();
    else
        platform::log("IAB.close() called but it was already closed.");
}

void BRSInAppBrowser::injectDeferredObject(const Json& source, const std::optional<Wrapper>& wrapper) {
    if (!window_) return;
    auto& webView = *window_->webView();
    // Built once; the bootstrap runs before every injection, with or without a wrapper.
    static const std::string bootstrap = std::string(kBridgeBootstrap) + ";" + std::string(kBridgeFrameLoadsAtOnce);
    webView.stringByEvaluatingJavaScriptFromString(bootstrap);
    if (wrapper) {
        const auto form = jsonForm(source);
        if (!form) return;
        webView.stringByEvaluatingJavaScriptFromString(fillTemplate(wrapper->text, wrapper->callbackId, *form));
    } else {
        // A string source is evaluated as script; any other value as its JSON text.
        webView.stringByEvaluatingJavaScriptFromString(source.is_string() ? source.get<std::string>() : source.dump());
    }
}

bool BRSInAppBrowser::isValidCallbackId(const std::string& callbackId) {
    // A failed compile leaves the pattern unset, so compiling is retried on the next call and
    // every id counts as invalid meanwhile.
    if (!callbackIdPattern_) callbackIdPattern_ = platform::Regex::compile(kCallbackIdPattern);
    return callbackIdPattern_ && callbackIdPattern_->firstMatch(callbackId).has_value();
}

// ---------------------------------------------------------------------------------------------
// The window's reports

void BRSInAppBrowser::browserExit() {
    if (callbackId_) {
        // Sent with keepCallback false, ending the callback; it is then reset so later reports
        // send nothing.
        sendEvent(Json{{"type", "exit"}}, false, false);
        callbackId_.reset();
    }
    // Injections not answered by now can no longer be answered.
    pendingInjections_.clear();
    // The delegate is detached before the window is dropped, so the window no longer reports to
    // this plugin.
    if (window_) window_->setNavigationDelegate({});
    window_.reset();
    // The style saved by showWindow is restored only when the window was shown.
    if (previousStatusBarStyle_ != -1)
        platform::Application::shared().setStatusBarStyle(static_cast<int>(previousStatusBarStyle_));
    previousStatusBarStyle_ = -1;
}

std::optional<bool> BRSInAppBrowser::shouldStartLoadWithRequest(platform::LegacyWebView& webView,
                                                                const std::shared_ptr<const platform::UrlRequest>& request,
                                                                platform::LegacyNavigationType) {
    // A request without a URL is allowed to load.
    if (!request || !request->url) return true;
    const Url& url = *request->url;
    // Only a load of the main document counts as top level; subframe loads send no loadstart.
    const bool topLevel = request->mainDocumentUrl && url == *request->mainDocumentUrl;
    const auto scheme = url.scheme().value_or("");
    // Return-scheme loads are handled before any event is sent, so they never produce a loadstart.
    if (scheme == BRSInAppBrowserWire::kReturnScheme) return answerReturnUrl(url);
    // App-store schemes stop the current load and go to the system instead.
    if (scheme == "itms-appss" || scheme == "itms-apps") {
        webView.stopLoading();
        openInSystem(url);
        return false;
    }
    if (topLevel && callbackId_) sendEvent(Json{{"type", "loadstart"}, {"url", url.absoluteString()}}, false, true);
    return true;
}

bool BRSInAppBrowser::answerReturnUrl(const Url& url) {
    const std::string id = url.host().value_or("");
    if (!isValidCallbackId(id)) return true;  // no answer of ours: let it through
    // Only an injection that still waits may be answered, and only once.
    if (pendingInjections_.erase(id) == 0) return false;
    // The answer goes to the injection's own callback id, not to callbackId_.
    if (auto delegate = commandDelegate()) delegate->sendPluginResult(*returnUrlAnswer(url), id);
    return false;
}

BRSPluginResult::Ptr BRSInAppBrowser::returnUrlAnswer(const Url& url) {
    const auto path = platform::percentDecode(url.percentEncodedPath());
    if (!path || path->size() <= 1) return BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatusOK, Json::array());
    auto parsed = platform::parseJson(path->substr(1));
    return parsed && parsed->is_array()
               ? BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatusOK, std::move(*parsed))
               : BRSPluginResult::resultWithStatus(BRSCommandStatusJSONError);
}

void BRSInAppBrowser::webViewDidFinishLoad(platform::LegacyWebView&) {
    // Nothing is sent before an open set a callback or after the window has gone.
    if (!callbackId_ || !window_) return;
    sendEvent(Json{{"type", "loadstop"}, {"url", text(window_->currentURL())}}, false, true);
}

void BRSInAppBrowser::didFailLoadWithError(platform::LegacyWebView&, const platform::Error& error) {
    if (!callbackId_ || !window_) return;
    // An error status, yet the callback is kept, so later loads still report to it.
    sendEvent(Json{{"type", "loaderror"},
                   {"url", text(window_->currentURL())},
                   {"code", error.code},
                   {"message", error.description}},
              true, true);
}

void BRSInAppBrowser::sendEvent(Json event, bool error, bool keep) {
    auto result = BRSPluginResult::resultWithStatusMessageAsDictionary(error ? BRSCommandStatusError : BRSCommandStatusOK,
                                                                       std::move(event));
    result->setKeepCallback(keep);
    // Events always go to the callback of the latest open.
    if (auto delegate = commandDelegate()) delegate->sendPluginResult(*result, callbackId_);
}
