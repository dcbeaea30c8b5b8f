#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Url.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/LegacyWebViewDelegate.h"
#include "Plugins/in-app-browser/BRSInAppBrowserOptions.h"
#include "shell/BRSScreenOrientationDelegate.h"

class BRSUIWebViewDelegate;

// What the browser window tells the object that drives it (the in-app browser plugin): the load
// reports of its web view, page by page, and its closing.
class BRSInAppBrowserNavigationDelegate : public platform::LegacyWebViewDelegate {
public:
    virtual void browserExit() {}
};

// The browser window: a page view for outside pages with a toolbar (close, back, forward), an
// address label and a spinner. Its loads run under the process-wide user-agent lock with a user
// agent of its own; it keeps the lock from its first load until it closes. Pages in it are not the
// game: its web view has no command bridge. Main thread only.
class BRSInAppBrowserViewController : public platform::ViewController,
                                      public platform::LegacyWebViewDelegate,
                                      public BRSScreenOrientationDelegate {
public:
    // Layout constants, in points.
    static constexpr double kToolbarHeight = 44;
    static constexpr double kLocationBarHeight = 21;
    static constexpr double kFooterHeight = kToolbarHeight + kLocationBarHeight;
    static constexpr double kLabelInset = 5;
    static constexpr double kSpinnerSize = 20;
    static constexpr double kFixedSpaceWidth = 20;
    static constexpr double kStatusBarBackgroundHeight = 20;

    // Where the window stands with the user-agent lock.
    enum class LockState { None, Requested, Held };

    // initWithUserAgent:prevUserAgent:browserOptions: (then createViews).
    static std::shared_ptr<BRSInAppBrowserViewController> create(std::string userAgent, std::string prevUserAgent,
                                                                 std::shared_ptr<BRSInAppBrowserOptions> options);
    ~BRSInAppBrowserViewController() override;

    void createViews();
    void setWebViewFrame(platform::Rect frame);
    void setCloseButtonTitle(const std::string& title);
    void showLocationBar(bool show);
    void showToolBar(bool show, const std::string& toolbarPosition);
    // Loads the URL; the first load waits for the user-agent lock (only the latest URL asked for
    // while waiting is loaded).
    void navigateTo(const platform::Url& url);
    // Gives the lock back, forgets the current URL, tells the navigation delegate and, on a later
    // turn, has the presenter dismiss the window.
    void close();
    void goBack();
    void goForward();

    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    int preferredStatusBarStyle() override { return platform::StatusBarStyleDefault; }
    bool prefersStatusBarHidden() override { return false; }
    float getStatusBarOffset() const;
    void rePositionViews();

    // ---- web view delegate (through the page-load wrapper)
    std::optional<bool> shouldStartLoadWithRequest(platform::LegacyWebView& webView,
                                                   const std::shared_ptr<const platform::UrlRequest>& request,
                                                   platform::LegacyNavigationType navigationType) override;
    void webViewDidStartLoad(platform::LegacyWebView& webView) override;
    void webViewDidFinishLoad(platform::LegacyWebView& webView) override;
    void didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) override;

    // ---- rotation questions: the orientation delegate's answers, else rotate to anything but
    // report portrait as the only supported orientation.
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotate() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    std::optional<bool> shouldAutorotateToInterfaceOrientationAnswer(long orientation) override;

    // ---- fields
    const std::string& userAgent() const { return userAgent_; }
    const std::string& prevUserAgent() const { return prevUserAgent_; }
    std::int64_t userAgentLockToken() const { return userAgentLockToken_; }
    LockState lockState() const { return lockState_; }
    const std::shared_ptr<BRSInAppBrowserOptions>& browserOptions() const { return browserOptions_; }
    const std::shared_ptr<BRSUIWebViewDelegate>& webViewDelegate() const { return webViewDelegate_; }
    const std::optional<platform::Url>& currentURL() const { return currentURL_; }
    const std::shared_ptr<platform::LegacyWebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::BarButtonItem>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::Label>& addressLabel() const { return addressLabel_; }
    const std::shared_ptr<platform::BarButtonItem>& backButton() const { return backButton_; }
    const std::shared_ptr<platform::BarButtonItem>& forwardButton() const { return forwardButton_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<platform::Toolbar>& toolbar() const { return toolbar_; }
    std::shared_ptr<BRSScreenOrientationDelegate> orientationDelegate() const { return orientationDelegate_.lock(); }
    void setOrientationDelegate(std::weak_ptr<BRSScreenOrientationDelegate> d) { orientationDelegate_ = std::move(d); }
    std::shared_ptr<BRSInAppBrowserNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<BRSInAppBrowserNavigationDelegate> d) { navigationDelegate_ = std::move(d); }

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    explicit BRSInAppBrowserViewController(CreateKey) {}

private:
    void loadNow(const platform::UrlRequest& request);
    void updateHistoryButtons();
    // Frees the lock when held, cancels a request that waits for it.
    void giveBackLock();

    std::string userAgent_;
    std::string prevUserAgent_;
    std::int64_t userAgentLockToken_ = 0;
    LockState lockState_ = LockState::None;
    std::uint64_t lockRequest_ = 0;                         // counts requests; a stale grant is refused
    std::optional<platform::UrlRequest> requestAwaitingLock_;  // the latest while the lock is asked for
    std::shared_ptr<BRSInAppBrowserOptions> browserOptions_;
    std::shared_ptr<BRSUIWebViewDelegate> webViewDelegate_;
    std::optional<platform::Url> currentURL_;
    std::shared_ptr<platform::LegacyWebView> webView_;
    std::shared_ptr<platform::BarButtonItem> closeButton_;
    std::shared_ptr<platform::Label> addressLabel_;
    std::shared_ptr<platform::BarButtonItem> backButton_;
    std::shared_ptr<platform::BarButtonItem> forwardButton_;
    std::shared_ptr<platform::ActivityIndicatorView> spinner_;
    std::shared_ptr<platform::Toolbar> toolbar_;
    std::weak_ptr<BRSScreenOrientationDelegate> orientationDelegate_;
    std::weak_ptr<BRSInAppBrowserNavigationDelegate> navigationDelegate_;
};

// The container the browser window is presented in, its navigation bar hidden. It ignores a
// dismissal aimed at itself unless it presents something, and asks its orientation delegate (the
// window) the rotation questions.
class BRSInAppBrowserNavigationController : public platform::NavigationController {
public:
    static std::shared_ptr<BRSInAppBrowserNavigationController> withRoot(std::shared_ptr<platform::ViewController> root);

    void dismissViewController(bool animated, Completion completion = {}) override;
    void viewDidLoad() override;
    platform::Rect invertFrameIfNeeded(platform::Rect rect) const { return rect; }
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotate() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    std::shared_ptr<BRSScreenOrientationDelegate> orientationDelegate() const { return orientationDelegate_.lock(); }
    void setOrientationDelegate(std::weak_ptr<BRSScreenOrientationDelegate> d) { orientationDelegate_ = std::move(d); }

private:
    std::weak_ptr<BRSScreenOrientationDelegate> orientationDelegate_;
};

// The plain root of the window the browser is presented from. That window exists only for the
// presentation: once its root presents nothing any more it is hidden, and the window shown before
// it is key again.
class BRSInAppBrowserPresenter : public platform::ViewController {
public:
    void dismissViewController(bool animated, Completion completion = {}) override;
};
