#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "shell/BRSPlugin.h"

// Lets the page show, hide and style the status bar, choose whether the page lies under it, and
// colour the strip behind it; reports taps on the bar and changes of its visibility to the page.
// Keeps the web view's frame in step with the bar. Main thread only.
class BRSStatusBar : public BRSPlugin, public platform::ScrollViewDelegate {
public:
    static constexpr const char* kClassName = "BRSStatusBar";

    const ActionTable& actionTable() const override;
    void pluginInitialize() override;
    void onReset() override;

    // --- page actions (only _ready answers)
    void _ready(const BRSInvokedUrlCommand& command);
    void overlaysWebView(const BRSInvokedUrlCommand& command);
    void styleDefault(const BRSInvokedUrlCommand& command);
    void styleLightContent(const BRSInvokedUrlCommand& command);
    void styleBlackTranslucent(const BRSInvokedUrlCommand& command);
    void styleBlackOpaque(const BRSInvokedUrlCommand& command);
    void backgroundColorByName(const BRSInvokedUrlCommand& command);
    void backgroundColorByHexString(const BRSInvokedUrlCommand& command);
    void hide(const BRSInvokedUrlCommand& command);
    void show(const BRSInvokedUrlCommand& command);

    // --- the rest of the plugin's operations
    std::optional<std::string> settingForKey(const std::string& key) const;
    // "default", "lightcontent", "blacktranslucent" or "blackopaque" in any case; others are ignored.
    void setStatusBarStyle(const std::string& style);
    void setStyleForStatusBar(int style);
    void refreshStatusBarAppearance();
    void hideStatusBar();
    void showStatusBar();
    void initializeStatusBarBackgroundView();
    void resizeWebView();
    platform::Rect invertFrameIfNeeded(platform::Rect rect) const { return rect; }
    // Skips the first character, whatever it is, and reads the rest as a hexadecimal 0xRRGGBB.
    void _backgroundColorByHexString(const std::string& hexString);

    // Reactions to the platform.
    void statusBarDidChangeFrame(const platform::Notification& notification);
    void briselViewWillAppear(const platform::Notification& notification);
    void statusBarHiddenDidChange(bool hidden);  // the observed "statusBarHidden" property
    bool scrollViewShouldScrollToTop(platform::ScrollView& scrollView) override;

    // The two events on the _ready callback.
    void fireTappedEvent();
    void updateIsVisible(bool visible);

    bool statusBarOverlaysWebView() const { return statusBarOverlaysWebView_; }
    void setStatusBarOverlaysWebView(bool overlays);
    bool statusBarVisible() const { return statusBarVisible_; }
    void setStatusBarVisible(bool visible) { statusBarVisible_ = visible; }

    // Read-only views of the state.
    std::shared_ptr<platform::View> statusBarBackgroundView() const { return statusBarBackgroundView_; }
    std::optional<platform::Color> statusBarBackgroundColor() const { return statusBarBackgroundColor_; }
    bool uiviewControllerBasedStatusBarAppearance() const { return uiviewControllerBasedStatusBarAppearance_; }
    const std::optional<std::string>& eventsCallbackId() const { return eventsCallbackId_; }

private:
    void sendEvent(const platform::Json& message);

    bool statusBarOverlaysWebView_ = false;
    std::shared_ptr<platform::View> statusBarBackgroundView_;
    bool uiviewControllerBasedStatusBarAppearance_ = false;
    std::optional<platform::Color> statusBarBackgroundColor_;
    std::optional<std::string> eventsCallbackId_;
    bool statusBarVisible_ = false;
};
