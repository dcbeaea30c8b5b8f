/*
 * Builds and runs the in-app browser window, its container and the root it is presented from.
 * create() wires the options and the web view's delegate wrapper, then createViews() lays out the
 * web view, toolbar, address label and spinner in code; showLocationBar, showToolBar and
 * rePositionViews later recompute those frames from the view's bounds. navigateTo() drives a
 * three-state lock machine (None, Requested, Held) around BRSUserAgentUtil, so a page only loads
 * once the window holds the lock and has set its own user agent. Load reports from the web view
 * update the label, history buttons and spinner, then go on to the navigation delegate. close()
 * returns the lock, tells the delegate and defers the dismissal; BRSInAppBrowserPresenter then
 * hides its window once nothing is presented.
 */
#include "Plugins/in-app-browser/BRSInAppBrowserViewController.h"

#include <algorithm>

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/BRSUIWebViewDelegate.h"
#include "shell/BRSUserAgentUtil.h"

using platform::Rect;

namespace {

// A text of the window through the main bundle's default string table (the text itself when the
// table has none).
std::string localized(const std::string& key) {
    // Without a main bundle the key itself is shown.
    auto bundle = platform::Bundle::main();
    return bundle ? bundle->localizedString(key) : key;
}

// The close button's tint.
constexpr platform::Color kCloseButtonTint{60 / 255.0, 136 / 255.0, 230 / 255.0, 1};

// The rotation answers of the window and of its container, with or without an orientation delegate.
unsigned supportedOrientations(const std::shared_ptr<BRSScreenOrientationDelegate>& delegate) {
    // With no delegate, portrait is the only reported orientation.
    return delegate ? delegate->supportedInterfaceOrientations() : platform::InterfaceOrientationMaskPortrait;
}

bool autorotates(const std::shared_ptr<BRSScreenOrientationDelegate>& delegate) {
    return delegate ? delegate->shouldAutorotate() : true;
}

// Both a missing delegate and a delegate that gives no answer allow the rotation.
bool autorotatesTo(const std::shared_ptr<BRSScreenOrientationDelegate>& delegate, int orientation) {
    auto answer = delegate ? delegate->shouldAutorotateToInterfaceOrientationAnswer(orientation) : std::nullopt;
    return answer.value_or(true);
}

}  // namespace

// make_shared with the private key is the only way to build the window, and it must already be
// owned by a shared_ptr when createViews runs, since createViews calls shared_from_this for its
// button callbacks.
std::shared_ptr<BRSInAppBrowserViewController> BRSInAppBrowserViewController::create(
    std::string userAgent, std::string prevUserAgent, std::shared_ptr<BRSInAppBrowserOptions> options) {
    auto window = std::make_shared<BRSInAppBrowserViewController>(CreateKey());
    window->userAgent_ = std::move(userAgent);
    window->prevUserAgent_ = std::move(prevUserAgent);
    // Null options fall back to the defaults: location and toolbar on, toolbar at the bottom.
    window->browserOptions_ = options ? std::move(options) : std::make_shared<BRSInAppBrowserOptions>();
    // The wrapper is made before createViews because createViews hands it to the web view.
    window->webViewDelegate_ = std::make_shared<BRSUIWebViewDelegate>(window);
    window->createViews();
    return window;
}

BRSInAppBrowserViewController::~BRSInAppBrowserViewController() {
    // Detaches the wrapper so no load report reaches it once the window is gone.
    if (webView_) webView_->setDelegate({});
    // A window that goes away without being closed must not keep the lock from everyone else.
    BRSUserAgentUtil::releaseLock(&userAgentLockToken_);
}

void BRSInAppBrowserViewController::createViews() {
    const auto root = view();
    const Rect bounds = root->bounds();
    const double width = bounds.width(), height = bounds.height();
    const bool top = browserOptions_->toolbarposition() == "top";
    const std::weak_ptr<BRSInAppBrowserViewController> weak =
        std::static_pointer_cast<BRSInAppBrowserViewController>(shared_from_this());

    // With the location bar on, the web view leaves room for label and toolbar (65 points: on a
    // 480-point view its height becomes 415), else only for the toolbar (436); its origin stays at
    // the top either way.
    Rect webViewBounds = bounds;
    webViewBounds.size.height -= browserOptions_->location() ? kFooterHeight : kToolbarHeight;
    webView_ = platform::LegacyWebView::create(webViewBounds);
    webView_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->addSubview(webView_);
    // Keeps the web view under the toolbar, label and spinner added at the end.
    root->sendSubviewToBack(webView_);
    webView_->setDelegate(webViewDelegate_);
    webView_->setBackgroundColor(platform::Color::named("white"));
    webView_->setClearsContextBeforeDrawing(true);
    webView_->setClipsToBounds(true);
    webView_->setContentMode(platform::ContentModeScaleToFill);
    webView_->setMultipleTouchEnabled(true);
    webView_->setOpaque(true);
    webView_->setScalesPageToFit(false);
    webView_->setUserInteractionEnabled(true);

    spinner_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyleGray);
    spinner_->setAlpha(1);
    spinner_->setAutoresizesSubviews(true);
    spinner_->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
                                  platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
    spinner_->setClearsContextBeforeDrawing(false);
    spinner_->setClipsToBounds(false);
    spinner_->setContentMode(platform::ContentModeScaleToFill);
    // The spinner's frame origin, its top-left corner rather than its middle, is put at the web
    // view's center.
    spinner_->setFrame(Rect{webView_->center(), platform::Size{kSpinnerSize, kSpinnerSize}});
    spinner_->setHidden(false);
    // Together with stopAnimating below, the spinner stays invisible until a load starts.
    spinner_->setHidesWhenStopped(true);
    spinner_->setMultipleTouchEnabled(false);
    spinner_->setOpaque(false);
    spinner_->setUserInteractionEnabled(false);
    spinner_->stopAnimating();

    // The callback holds the window weakly so window, toolbar, button and callback form no
    // ownership cycle.
    closeButton_ = platform::BarButtonItem::systemItem(platform::BarButtonSystemItemDone, [weak] {
        if (auto self = weak.lock()) self->close();
    });
    closeButton_->setEnabled(true);

    auto flexibleSpace = platform::BarButtonItem::systemItem(platform::BarButtonSystemItemFlexibleSpace);
    auto fixedSpace = platform::BarButtonItem::systemItem(platform::BarButtonSystemItemFixedSpace);
    fixedSpace->setWidth(kFixedSpaceWidth);

    // At the top the toolbar starts at y 0; at the bottom at height minus 44 (436 on a 480-point
    // view).
    toolbar_ = std::make_shared<platform::Toolbar>(Rect{0, top ? 0 : height - kToolbarHeight, width, kToolbarHeight});
    toolbar_->setAlpha(1);
    toolbar_->setAutoresizesSubviews(true);
    // At the bottom a flexible top margin keeps the toolbar pinned to the lower edge when the view
    // resizes.
    toolbar_->setAutoresizingMask(top ? platform::AutoresizingFlexibleWidth
                                      : platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    toolbar_->setBarStyle(platform::BarStyleBlack);
    toolbar_->setClearsContextBeforeDrawing(false);
    toolbar_->setClipsToBounds(false);
    toolbar_->setContentMode(platform::ContentModeScaleToFill);
    toolbar_->setHidden(false);
    toolbar_->setMultipleTouchEnabled(false);
    toolbar_->setOpaque(false);
    toolbar_->setUserInteractionEnabled(true);

    // Bottom toolbar: the label sits right above it (y 415 on 480 points); top toolbar: it takes
    // the last 21 points (y 459).
    const double labelY = top ? height - kLocationBarHeight : height - kFooterHeight;
    addressLabel_ = std::make_shared<platform::Label>(Rect{kLabelInset, labelY, width - kLabelInset, kLocationBarHeight});
    addressLabel_->setAdjustsFontSizeToFitWidth(false);
    addressLabel_->setAlpha(1);
    addressLabel_->setAutoresizesSubviews(true);
    addressLabel_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleRightMargin |
                                       platform::AutoresizingFlexibleTopMargin);
    addressLabel_->setBackgroundColor(platform::Color::named("clear"));
    addressLabel_->setBaselineAdjustment(platform::BaselineAdjustmentAlignCenters);
    addressLabel_->setClearsContextBeforeDrawing(true);
    addressLabel_->setClipsToBounds(true);
    addressLabel_->setContentMode(platform::ContentModeScaleToFill);
    addressLabel_->setEnabled(true);
    addressLabel_->setHidden(false);
    addressLabel_->setLineBreakMode(platform::LineBreakByTruncatingTail);
    addressLabel_->setMinimumScaleFactor(10 / platform::kLabelFontSize);
    addressLabel_->setMultipleTouchEnabled(false);
    addressLabel_->setNumberOfLines(1);
    addressLabel_->setOpaque(false);
    addressLabel_->setShadowOffset(platform::Size{0, -1});
    addressLabel_->setText(localized("Loading..."));
    addressLabel_->setTextAlignment(platform::TextAlignment::Left);
    addressLabel_->setTextColor(platform::Color{1, 1, 1, 1});
    addressLabel_->setUserInteractionEnabled(false);

    forwardButton_ = platform::BarButtonItem::titled(localized("\u25BA"), platform::BarButtonItemStylePlain, [weak] {
        if (auto self = weak.lock()) self->goForward();
    });
    forwardButton_->setEnabled(true);
    forwardButton_->setImageInsets(platform::EdgeInsets{});
    backButton_ = platform::BarButtonItem::titled(localized("\u25C4"), platform::BarButtonItemStylePlain, [weak] {
        if (auto self = weak.lock()) self->goBack();
    });
    backButton_->setEnabled(true);
    backButton_->setImageInsets(platform::EdgeInsets{});

    // The close button must stay the first item: setCloseButtonTitle replaces items.front().
    toolbar_->setItems({closeButton_, flexibleSpace, backButton_, fixedSpace, forwardButton_});

    root->setBackgroundColor(platform::Color::named("gray"));
    root->addSubview(toolbar_);
    root->addSubview(addressLabel_);
    root->addSubview(spinner_);
}

// Every frame change after createViews goes through here, so each one is logged.
void BRSInAppBrowserViewController::setWebViewFrame(Rect frame) {
    platform::log(platform::format("Setting the WebView's frame to %@", platform::toString(frame)));
    webView_->setFrame(frame);
}

// Builds a new bordered, tinted button rather than retitling the old one; needs createViews to
// have filled the toolbar, since it writes to the first item.
void BRSInAppBrowserViewController::setCloseButtonTitle(const std::string& title) {
    const std::weak_ptr<BRSInAppBrowserViewController> weak =
        std::static_pointer_cast<BRSInAppBrowserViewController>(shared_from_this());
    closeButton_ = platform::BarButtonItem::titled(title, platform::BarButtonItemStyleBordered, [weak] {
        if (auto self = weak.lock()) self->close();
    });
    closeButton_->setEnabled(true);
    closeButton_->setTintColor(kCloseButtonTint);
    auto items = toolbar_->items();
    items.front() = closeButton_;
    toolbar_->setItems(std::move(items));
}

void BRSInAppBrowserViewController::showLocationBar(bool show) {
    const bool visible = !addressLabel_->isHidden();
    // A request for the current state changes nothing, not even the frames.
    if (visible == show) return;
    const bool toolbarVisible = !toolbar_->isHidden();
    const Rect bounds = view()->bounds();
    Rect webViewBounds = bounds;
    Rect labelFrame = addressLabel_->frame();
    // Toolbar visible: web view height H-65 and label at H-65; toolbar hidden: H-21 for both. The
    // web view's origin is reset to the view's origin.
    if (show) {
        addressLabel_->setHidden(false);
        const double below = toolbarVisible ? kFooterHeight : kLocationBarHeight;
        webViewBounds.size.height -= below;
        labelFrame.origin.y = bounds.height() - below;
        addressLabel_->setFrame(labelFrame);
    } else {
        addressLabel_->setHidden(true);
        // Hiding the label gives its 21 points back; only a visible toolbar still takes 44.
        if (toolbarVisible) webViewBounds.size.height -= kToolbarHeight;
    }
    setWebViewFrame(webViewBounds);
}

void BRSInAppBrowserViewController::showToolBar(bool show, const std::string& toolbarPosition) {
    const bool visible = !toolbar_->isHidden();
    // Same early return as showLocationBar; the toolbar's own frame is never moved here.
    if (visible == show) return;
    const bool labelVisible = !addressLabel_->isHidden();
    const Rect bounds = view()->bounds();
    Rect webViewBounds = bounds;
    Rect labelFrame = addressLabel_->frame();
    if (show) {
        toolbar_->setHidden(false);
        // With the label shown it is moved to just above the toolbar (H-65), else the web view
        // only loses 44 points.
        if (labelVisible) {
            webViewBounds.size.height -= kFooterHeight;
            labelFrame.origin.y = bounds.height() - kFooterHeight;
            addressLabel_->setFrame(labelFrame);
        } else {
            webViewBounds.size.height -= kToolbarHeight;
        }
        // A top toolbar shifts the web view down by the toolbar's height (44) while keeping the
        // reduced height.
        if (toolbarPosition == "top") webViewBounds.origin.y += toolbar_->frame().height();
    } else {
        toolbar_->setHidden(true);
        // Without the toolbar the label drops to the bottom edge (H-21) and the web view ends at
        // it; with no label the web view takes the full bounds.
        if (labelVisible) {
            webViewBounds.size.height -= kLocationBarHeight;
            labelFrame.origin.y = bounds.height() - kLocationBarHeight;
            addressLabel_->setFrame(labelFrame);
        }
    }
    setWebViewFrame(webViewBounds);
}

void BRSInAppBrowserViewController::navigateTo(const platform::Url& url) {
    const platform::UrlRequest request(url);
    // Held: the page loads at once. Requested: only the latest URL is kept for when the grant
    // comes. None: the lock is asked for below.
    switch (lockState_) {
    case LockState::Held:
        loadNow(request);
        return;
    case LockState::Requested:
        requestAwaitingLock_ = request;  // the latest wins
        return;
    case LockState::None:
        break;
    }
    lockState_ = LockState::Requested;
    requestAwaitingLock_ = request;
    // Each request gets a new number. Example: navigate (asked 1), close, navigate again (asked
    // 2); a late grant for 1 finds lockRequest_ at 2 and is given back.
    const std::uint64_t asked = ++lockRequest_;
    // The waiting block keeps the window until it has run.
    auto self = std::static_pointer_cast<BRSInAppBrowserViewController>(shared_from_this());
    BRSUserAgentUtil::acquireLock([self, asked](std::int64_t token) {
        // A grant is taken only if the window still waits and it answers the newest request; close
        // or viewDidUnload set the state to None.
        if (self->lockState_ != LockState::Requested || self->lockRequest_ != asked) {
            // Closed while waiting: give the lock straight back and load nothing.
            BRSUserAgentUtil::releaseLock(&token);
            return;
        }
        // requestAwaitingLock_ is set whenever the state is Requested: navigateTo sets it on
        // entering or staying there, and giveBackLock clears both together.
        self->lockState_ = LockState::Held;
        self->userAgentLockToken_ = token;
        // The window's own agent is set under the token before the waiting request goes out.
        BRSUserAgentUtil::setUserAgent(self->userAgent_, token);
        auto awaiting = std::move(*self->requestAwaitingLock_);
        self->requestAwaitingLock_.reset();
        self->loadNow(awaiting);
    });
}

void BRSInAppBrowserViewController::loadNow(const platform::UrlRequest& request) { webView_->loadRequest(request); }

void BRSInAppBrowserViewController::giveBackLock() {
    // Only a held lock is released; a pending request is cancelled by the state going back to
    // None, which makes the grant callback refuse it.
    if (lockState_ == LockState::Held) BRSUserAgentUtil::releaseLock(&userAgentLockToken_);
    lockState_ = LockState::None;
    requestAwaitingLock_.reset();
}

void BRSInAppBrowserViewController::close() {
    // The delegate may drop the last owner of this window.
    const auto keepAlive = shared_from_this();
    // Lock first, so the delegate's browserExit runs with the lock already free.
    giveBackLock();
    currentURL_.reset();
    if (auto delegate = navigationDelegate()) delegate->browserExit();
    const std::weak_ptr<BRSInAppBrowserViewController> weak =
        std::static_pointer_cast<BRSInAppBrowserViewController>(shared_from_this());
    // Dismissal waits for a later main-loop turn and holds the window weakly: if it is gone by
    // then, nothing is dismissed.
    platform::dispatchMainAsync([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto presenter = self->presentingViewController()) presenter->dismissViewController(true);
    });
}

void BRSInAppBrowserViewController::goBack() { webView_->goBack(); }

void BRSInAppBrowserViewController::goForward() { webView_->goForward(); }

void BRSInAppBrowserViewController::viewWillAppear(bool animated) {
    // The status bar style is set before the views are repositioned, and the base class is called
    // last.
    platform::Application::shared().setStatusBarStyle(preferredStatusBarStyle());
    rePositionViews();
    ViewController::viewWillAppear(animated);
}

void BRSInAppBrowserViewController::viewDidUnload() {
    // An empty page replaces the current one before the lock is given back.
    webView_->loadHTMLString("", std::nullopt);
    giveBackLock();
    ViewController::viewDidUnload();
}

float BRSInAppBrowserViewController::getStatusBarOffset() const {
    const Rect frame = platform::Application::shared().statusBarFrame();
    // The smaller side is the bar's thickness in either orientation: 320 by 20 or 20 by 480 both
    // give 20.
    return static_cast<float>(std::min(frame.width(), frame.height()));
}

void BRSInAppBrowserViewController::rePositionViews() {
    // Only a top toolbar needs this: the web view starts at 44 and the toolbar just under the
    // status bar (y 20 with a 20-point bar); heights are unchanged.
    if (browserOptions_->toolbarposition() != "top") return;
    Rect webFrame = webView_->frame();
    webFrame.origin.y = kToolbarHeight;
    webView_->setFrame(webFrame);
    Rect barFrame = toolbar_->frame();
    barFrame.origin.y = getStatusBarOffset();
    toolbar_->setFrame(barFrame);
}

// ---- load reports

std::optional<bool> BRSInAppBrowserViewController::shouldStartLoadWithRequest(
    platform::LegacyWebView& webView, const std::shared_ptr<const platform::UrlRequest>& request,
    platform::LegacyNavigationType navigationType) {
    auto delegate = navigationDelegate();
    if (!delegate) return false;  // closed: nothing loads any more
    // A delegate that gives no answer lets the load go on.
    const bool goesOn = delegate->shouldStartLoadWithRequest(webView, request, navigationType).value_or(true);
    // The current URL is the last top-level one let start: a refused load (the return channel's,
    // one handed to the system) leaves it as it was.
    if (goesOn && request && request->url && request->mainDocumentUrl && *request->url == *request->mainDocumentUrl)
        currentURL_ = request->url;
    return goesOn;
}

void BRSInAppBrowserViewController::updateHistoryButtons() {
    // Each load report calls this, so the buttons follow the web view's history.
    backButton_->setEnabled(webView_->canGoBack());
    forwardButton_->setEnabled(webView_->canGoForward());
}

void BRSInAppBrowserViewController::webViewDidStartLoad(platform::LegacyWebView& webView) {
    addressLabel_->setText(localized("Loading..."));
    updateHistoryButtons();
    spinner_->startAnimating();
    if (auto delegate = navigationDelegate()) delegate->webViewDidStartLoad(webView);
}

void BRSInAppBrowserViewController::webViewDidFinishLoad(platform::LegacyWebView& webView) {
    // Empty when no top-level load was let start since the last close.
    addressLabel_->setText(currentURL_ ? currentURL_->absoluteString() : "");
    updateHistoryButtons();
    spinner_->stopAnimating();
    // A document without a body: the shell's own user agent is set back.
    if (webView.stringByEvaluatingJavaScriptFromString("document.body==null") == "true")
        BRSUserAgentUtil::setUserAgent(prevUserAgent_, userAgentLockToken_);
    if (auto delegate = navigationDelegate()) delegate->webViewDidFinishLoad(webView);
}

void BRSInAppBrowserViewController::didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) {
    // Logs the error's code and description before the label and delegate are told.
    platform::log(platform::format("webView:didFailLoadWithError - %ld: %@", error.code, error.description));
    updateHistoryButtons();
    spinner_->stopAnimating();
    addressLabel_->setText(localized("Load Error"));
    if (auto delegate = navigationDelegate()) delegate->didFailLoadWithError(webView, error);
}

// ---- rotation

unsigned BRSInAppBrowserViewController::supportedInterfaceOrientations() {
    return supportedOrientations(orientationDelegate());
}

bool BRSInAppBrowserViewController::shouldAutorotate() { return autorotates(orientationDelegate()); }

bool BRSInAppBrowserViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return autorotatesTo(orientationDelegate(), orientation);
}

// Narrows the orientation to int and always returns a value, never nullopt.
std::optional<bool> BRSInAppBrowserViewController::shouldAutorotateToInterfaceOrientationAnswer(long orientation) {
    return shouldAutorotateToInterfaceOrientation(static_cast<int>(orientation));
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<BRSInAppBrowserNavigationController> BRSInAppBrowserNavigationController::withRoot(
    std::shared_ptr<platform::ViewController> root) {
    auto made = std::make_shared<BRSInAppBrowserNavigationController>();
    made->setRoot(std::move(root));
    return made;
}

void BRSInAppBrowserNavigationController::dismissViewController(bool animated, Completion completion) {
    // Only what this controller presents goes; a stray dismissal must not take the window away.
    if (presentedViewController()) NavigationController::dismissViewController(animated, std::move(completion));
}

// A 20-point toolbar at the status bar's position and width serves as its backdrop; it is added
// before the base viewDidLoad and stretches with the width.
void BRSInAppBrowserNavigationController::viewDidLoad() {
    const Rect statusBar = platform::Application::shared().statusBarFrame();
    auto background = std::make_shared<platform::Toolbar>(
        Rect{statusBar.x(), statusBar.y(), statusBar.width(), BRSInAppBrowserViewController::kStatusBarBackgroundHeight});
    background->setBarStyle(platform::BarStyleDefault);
    background->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    view()->addSubview(background);
    NavigationController::viewDidLoad();
}

// Same answers as the window's, through this controller's own orientation delegate.
unsigned BRSInAppBrowserNavigationController::supportedInterfaceOrientations() {
    return supportedOrientations(orientationDelegate());
}

bool BRSInAppBrowserNavigationController::shouldAutorotate() { return autorotates(orientationDelegate()); }

bool BRSInAppBrowserNavigationController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return autorotatesTo(orientationDelegate(), orientation);
}

// ---------------------------------------------------------------------------------------------

void BRSInAppBrowserPresenter::dismissViewController(bool animated, Completion completion) {
    // The caller's completion runs first; then, if the presenter still exists, presents nothing
    // and is its window's root, that window resigns key and hides. The weak capture keeps a
    // pending dismissal from prolonging the presenter.
    const std::weak_ptr<ViewController> weak = weak_from_this();
    ViewController::dismissViewController(animated, [weak, completion = std::move(completion)] {
        if (completion) completion();
        auto self = weak.lock();
        if (!self || self->presentedViewController()) return;
        if (auto window = self->viewWindow(); window && window->rootViewController() == self) window->resignKeyAndHide();
    });
}
