/*
 * Status bar plugin. pluginInitialize reads the launch switch, subscribes to bar and view
 * notifications, builds the coloured strip, applies the style and colour settings, and installs a
 * hidden scroll view that turns bar taps into events. The page's actions change two flags,
 * overlays and visible, and resizeWebView derives the web view's frame from them and from the
 * bar's height. Style and visibility go either to the application or to the view controller,
 * depending on the switch read at launch. Events reach the page only after _ready has stored a
 * callback id.
 */
#include "Plugins/status-bar/BRSStatusBar.h"

#include <any>
#include <chrono>
#include <cstdint>

#include "Plugins/status-bar/BRSViewControllerStatusBar.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPluginResult.h"
#include "shell/BRSSettings.h"

using platform::Json;
using platform::Rect;

namespace {

// The style actions take a command but read nothing from it.
const BRSInvokedUrlCommand& emptyCommand() {
    // Built once: an empty argument array with no callback id, shared by every call to
    // setStatusBarStyle.
    static const BRSInvokedUrlCommand command(Json::array(), std::nullopt, std::nullopt, std::nullopt);
    return command;
}

}  // namespace

const BRSPlugin::ActionTable& BRSStatusBar::actionTable() const {
    // The table is static, so it is built once and shared by every instance. It maps each page
    // action name to the member function that handles it.
    static const ActionTable table{
        action("_ready", &BRSStatusBar::_ready),
        action("overlaysWebView", &BRSStatusBar::overlaysWebView),
        action("styleDefault", &BRSStatusBar::styleDefault),
        action("styleLightContent", &BRSStatusBar::styleLightContent),
        action("styleBlackTranslucent", &BRSStatusBar::styleBlackTranslucent),
        action("styleBlackOpaque", &BRSStatusBar::styleBlackOpaque),
        action("backgroundColorByName", &BRSStatusBar::backgroundColorByName),
        action("backgroundColorByHexString", &BRSStatusBar::backgroundColorByHexString),
        action("hide", &BRSStatusBar::hide),
        action("show", &BRSStatusBar::show),
    };
    return table;
}

void BRSStatusBar::pluginInitialize() {
    auto& app = platform::Application::shared();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The Info.plist switch "UIViewControllerBasedStatusBarAppearance", as the application read it at launch.
    uiviewControllerBasedStatusBarAppearance_ = app.viewControllerBasedStatusBarAppearance();

    // Observers are owned by this object: the base class removes them all when it goes away.
    const std::weak_ptr<BRSStatusBar> weakSelf = sharedAs<BRSStatusBar>();
    // Observers hold only weak references to the plugin, so they never keep it alive; a
    // notification that arrives after it is gone does nothing.
    const std::weak_ptr<const void> owner = weak_from_this();
    center.addObserver(
        platform::ApplicationStatusBarHiddenDidChangeNotification, nullptr,
        [weakSelf](const platform::Notification& notification) {
            // The pointer form of any_cast yields null when userInfo does not hold a bool, and
            // such a notification is ignored.
            const bool* hidden = std::any_cast<bool>(&notification.userInfo);
            if (auto self = weakSelf.lock(); self && hidden) self->statusBarHiddenDidChange(*hidden);
        },
        owner);
    center.addObserver(
        platform::UIApplicationDidChangeStatusBarFrameNotification, nullptr,
        [weakSelf](const platform::Notification& notification) {
            if (auto self = weakSelf.lock()) self->statusBarDidChangeFrame(notification);
        },
        owner);
    center.addObserver(
        BRSViewWillAppearNotification, nullptr,
        [weakSelf](const platform::Notification& notification) {
            if (auto self = weakSelf.lock()) self->briselViewWillAppear(notification);
        },
        owner);

    // The strip built next is not added to any view, which matches the overlaying state.
    statusBarOverlaysWebView_ = true;  // directly: no resize yet
    initializeStatusBarBackgroundView();

    const auto controller = viewController();
    const auto controllerView = controller ? controller->view() : nullptr;
    if (controllerView) controllerView->setAutoresizesSubviews(true);

    // The colour is applied before the style, and after the strip exists, so the strip takes the
    // colour at once.
    if (auto color = settingForKey("StatusBarBackgroundColor")) _backgroundColorByHexString(*color);
    if (auto style = settingForKey("StatusBarStyle")) setStatusBarStyle(*style);

    // The tap catcher: the one scroll view that scrolls to top, behind everything. A tap on the bar
    // reaches it and is reported instead of scrolling anything.
    if (auto webScrollView = brs_scrollView(webView())) webScrollView->setScrollsToTop(false);
    const Rect screen = platform::Screen::main().bounds();
    // The content is two screens tall and the offset is one screen down. On a 320×568 screen this
    // gives content of 320×1136 and an offset y of 568. scrollViewShouldScrollToTop always returns
    // false, so the catcher stays at that offset.
    auto catcher = std::make_shared<platform::ScrollView>(screen);
    catcher->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(sharedAs<BRSStatusBar>()));
    catcher->setScrollsToTop(true);
    if (controllerView) {
        controllerView->addSubview(catcher);
        controllerView->sendSubviewToBack(catcher);
    }
    catcher->setContentSize(platform::Size{screen.width(), screen.height() * 2});
    catcher->setContentOffset(platform::Point{0, screen.height()});

    // Taken from the application's state rather than from any setting, so hide and show start from
    // what is really on screen.
    statusBarVisible_ = !app.isStatusBarHidden();
}

// Dropping the callback id stops all events until the page calls _ready again.
void BRSStatusBar::onReset() { eventsCallbackId_.reset(); }

// ---------------------------------------------------------------------------------------------
// Page actions

void BRSStatusBar::_ready(const BRSInvokedUrlCommand& command) {
    // Every later event is sent on this callback id and keeps the callback open.
    eventsCallbackId_ = command.callbackId();
    updateIsVisible(!platform::Application::shared().isStatusBarHidden());
    // The overlay setting is read only here. The setter resizes only on a change, so when the
    // setting equals the current value (true since initialisation) the explicit resize below is
    // what lays out the page.
    if (auto overlays = settingForKey("StatusBarOverlaysWebView")) {
        setStatusBarOverlaysWebView(platform::textBoolValue(*overlays));
        if (statusBarOverlaysWebView_) resizeWebView();
    }
}

void BRSStatusBar::overlaysWebView(const BRSInvokedUrlCommand& command) {
    const Json value = command.argumentAtIndex(0, nullptr, BRSValueClass::Number);
    // Booleans are numbers here; anything that is not a number counts as YES.
    bool overlays = true;
    // A missing argument becomes null and so means YES. false or 0 gives NO, and 2.5 gives YES.
    if (value.is_boolean()) overlays = value.get<bool>();
    else if (value.is_number()) overlays = value.get<double>() != 0;
    setStatusBarOverlaysWebView(overlays);
}

void BRSStatusBar::styleDefault(const BRSInvokedUrlCommand&) { setStyleForStatusBar(platform::StatusBarStyleDefault); }

void BRSStatusBar::styleLightContent(const BRSInvokedUrlCommand&) {
    setStyleForStatusBar(platform::StatusBarStyleLightContent);
}

// The two black styles are the light-content style on every supported system.
void BRSStatusBar::styleBlackTranslucent(const BRSInvokedUrlCommand&) {
    setStyleForStatusBar(platform::StatusBarStyleLightContent);
}

void BRSStatusBar::styleBlackOpaque(const BRSInvokedUrlCommand&) {
    setStyleForStatusBar(platform::StatusBarStyleLightContent);
}

void BRSStatusBar::backgroundColorByName(const BRSInvokedUrlCommand& command) {
    // Defaults to "black" when the argument is missing. An unknown name, or a strip not yet built,
    // changes nothing.
    const std::string name = command.argumentAtIndex(0, "black", BRSValueClass::Text).get<std::string>();
    // Only the platform's table of named colours is consulted; the stored colour stays as it is.
    if (auto color = platform::Color::named(name); color && statusBarBackgroundView_) {
        statusBarBackgroundView_->setBackgroundColor(*color);
    }
}

void BRSStatusBar::backgroundColorByHexString(const BRSInvokedUrlCommand& command) {
    const std::string text = command.argumentAtIndex(0, "#000000", BRSValueClass::Text).get<std::string>();
    // Texts shorter than seven UTF-16 units, such as "#fff", are ignored. "#FF0000" is accepted.
    if (text.starts_with('#') && platform::utf16Length(text) >= 7) _backgroundColorByHexString(text);
}

void BRSStatusBar::hide(const BRSInvokedUrlCommand&) {
    statusBarVisible_ = false;
    // The wish is recorded even when the bar is already hidden, so later resizes already leave no
    // gap for it.
    if (platform::Application::shared().isStatusBarHidden()) return;
    hideStatusBar();
    // The strip is taken off before the resize, which already sees statusBarVisible_ as false and
    // moves the page up.
    if (statusBarBackgroundView_) statusBarBackgroundView_->removeFromSuperview();
    resizeWebView();
    if (statusBarBackgroundView_) statusBarBackgroundView_->setHidden(true);
}

void BRSStatusBar::show(const BRSInvokedUrlCommand&) {
    statusBarVisible_ = true;
    // Mirrors hide: the flag is set first, and the platform calls and the resize happen only when
    // the bar is actually hidden.
    if (!platform::Application::shared().isStatusBarHidden()) return;
    showStatusBar();
    resizeWebView();
    if (!statusBarBackgroundView_) return;
    // Only when the page is not under the bar is the strip given the bar's current size, keeping
    // its origin, and put back above the web view.
    if (!statusBarOverlaysWebView_) {
        const Rect bar = platform::Application::shared().statusBarFrame();
        const Rect strip = statusBarBackgroundView_->frame();
        statusBarBackgroundView_->setFrame(Rect{strip.origin, bar.size});
        if (auto web = webView(); web && web->superview()) web->superview()->addSubview(statusBarBackgroundView_);
    }
    statusBarBackgroundView_->setHidden(false);
}

// ---------------------------------------------------------------------------------------------
// Style, visibility and colour

std::optional<std::string> BRSStatusBar::settingForKey(const std::string& key) const {
    // A missing delegate or settings object gives nullopt, the same as a missing key.
    const auto delegate = commandDelegate();
    const auto settings = delegate ? delegate->settings() : nullptr;
    return settings ? briselSettingForKey(*settings, key) : std::nullopt;
}

void BRSStatusBar::setStatusBarStyle(const std::string& style) {
    // Matching ignores case, so "LightContent" selects styleLightContent. Any other word does
    // nothing.
    const std::string lower = platform::toLower(style);
    if (lower == "default") styleDefault(emptyCommand());
    else if (lower == "lightcontent") styleLightContent(emptyCommand());
    else if (lower == "blacktranslucent") styleBlackTranslucent(emptyCommand());
    else if (lower == "blackopaque") styleBlackOpaque(emptyCommand());
}

void BRSStatusBar::setStyleForStatusBar(int style) {
    // When the launch switch is off, the application sets the style for the whole app. Otherwise
    // the style is stored on the controller and the controller is asked to ask again; with no
    // controller, nothing happens.
    if (!uiviewControllerBasedStatusBarAppearance_) {
        platform::Application::shared().setStatusBarStyle(style);
        return;
    }
    if (auto controller = viewController()) {
        setSb_statusBarStyle(*controller, style);
        refreshStatusBarAppearance();
    }
}

void BRSStatusBar::refreshStatusBarAppearance() {
    if (auto controller = viewController()) controller->setNeedsStatusBarAppearanceUpdate();
}

void BRSStatusBar::hideStatusBar() {
    // Takes the same two routes as setStyleForStatusBar, with the same switch.
    if (!uiviewControllerBasedStatusBarAppearance_) {
        platform::Application::shared().setStatusBarHidden(true);
        return;
    }
    if (auto controller = viewController()) {
        setSb_hideStatusBar(*controller, true);
        refreshStatusBarAppearance();
    }
}

void BRSStatusBar::showStatusBar() {
    if (!uiviewControllerBasedStatusBarAppearance_) {
        platform::Application::shared().setStatusBarHidden(false);
        return;
    }
    if (auto controller = viewController()) {
        setSb_hideStatusBar(*controller, false);
        refreshStatusBarAppearance();
    }
}

void BRSStatusBar::_backgroundColorByHexString(const std::string& hexString) {
    // Skip one UTF-16 unit, as many as there are: an empty text scans as 0 (black).
    std::u16string units = platform::toUtf16(hexString);
    units.erase(0, 1);
    const std::uint32_t rgb = platform::scanHexInt(platform::fromUtf16(units)).value_or(0);
    // "#FF8000" scans as 0xFF8000, giving red 1.0, green 128/255 ≈ 0.502 and blue 0. Text that
    // does not scan gives 0, which is opaque black.
    statusBarBackgroundColor_ = platform::Color::fromRGBA(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                                          (rgb & 0xFF) / 255.0, 1.0);
    if (statusBarBackgroundView_) statusBarBackgroundView_->setBackgroundColor(statusBarBackgroundColor_);
}

void BRSStatusBar::setStatusBarOverlaysWebView(bool overlays) {
    // An unchanged value causes no resize and no change to the views.
    if (overlays == statusBarOverlaysWebView_) return;
    statusBarOverlaysWebView_ = overlays;
    resizeWebView();
    if (overlays) {
        if (statusBarBackgroundView_) statusBarBackgroundView_->removeFromSuperview();
    } else {
        // A fresh strip is made each time, with the current bar frame and colour, and the previous
        // one is dropped.
        initializeStatusBarBackgroundView();
        if (auto web = webView(); web && web->superview()) web->superview()->addSubview(statusBarBackgroundView_);
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

void BRSStatusBar::initializeStatusBarBackgroundView() {
    auto& app = platform::Application::shared();
    Rect frame = app.statusBarFrame();
    // When upside down, a bar reported at the bottom edge of the window is moved to the top. With
    // a window 568 high, a bar at y 548 and 20 high ends up at y 0.
    if (app.statusBarOrientation() == platform::InterfaceOrientationPortraitUpsideDown) {
        const auto controller = viewController();
        const auto window = controller ? controller->viewWindow() : nullptr;
        const double windowHeight = window ? window->bounds().height() : 0;
        if (frame.y() + frame.height() == windowHeight) frame.origin.y = 0;
    }
    statusBarBackgroundView_ = std::make_shared<platform::View>(frame);
    statusBarBackgroundView_->setBackgroundColor(statusBarBackgroundColor_);
    // Flexible width with a flexible bottom margin keeps the strip stretched across the top when
    // its superview is resized.
    statusBarBackgroundView_->setAutoresizingMask(platform::AutoresizingFlexibleWidth |
                                                  platform::AutoresizingFlexibleBottomMargin);
    statusBarBackgroundView_->setAutoresizesSubviews(true);
}

void BRSStatusBar::resizeWebView() {
    const auto controller = viewController();
    const auto web = webView();
    if (!controller || !web) return;
    const auto window = controller->viewWindow();
    Rect bounds = window ? window->bounds() : Rect{};
    // A window with zero bounds, or no window at all, falls back to the main screen's bounds.
    if (bounds.isZero()) bounds = platform::Screen::main().bounds();
    bounds = invertFrameIfNeeded(bounds);
    // Both views first get the full bounds; the web view is then shortened from the top.
    controller->view()->setFrame(bounds);
    web->setFrame(bounds);

    const Rect frame = web->frame();
    const double barHeight = platform::Application::shared().statusBarFrame().height();
    double top = frame.y();
    // Overlaying with a 20-point bar gives top 0; with a 40-point bar it gives top 20 and a page
    // 20 points shorter. Not overlaying with the bar visible: a bar of 20 gives top 20, and a
    // height of 0 still gives 20. Hidden and not overlaying leaves top at the bounds' y.
    if (statusBarOverlaysWebView_) {
        // The page lies under a bar of the usual 20 points; a taller bar pushes it down by the excess.
        top = barHeight >= 20 ? barHeight - 20 : 0;
    } else if (statusBarVisible_) {
        top = barHeight > 0 ? barHeight : 20;
    }
    web->setFrame(Rect{frame.x(), top, frame.width(), frame.height() - top});
}

// ---------------------------------------------------------------------------------------------
// Reactions and events

void BRSStatusBar::statusBarDidChangeFrame(const platform::Notification&) {
    // The bar's new frame settles after the notification; resize a little later.
    const std::weak_ptr<BRSStatusBar> weakSelf = sharedAs<BRSStatusBar>();
    // The pending resize holds only a weak reference, so it does nothing once the plugin is gone.
    platform::dispatchAfter(std::chrono::milliseconds(100), [weakSelf] {
        if (auto self = weakSelf.lock()) self->resizeWebView();
    });
}

void BRSStatusBar::briselViewWillAppear(const platform::Notification&) { resizeWebView(); }

void BRSStatusBar::statusBarHiddenDidChange(bool hidden) { updateIsVisible(!hidden); }

// Returning false keeps the catcher where it is, so each tap on the bar sends another tap event.
bool BRSStatusBar::scrollViewShouldScrollToTop(platform::ScrollView&) {
    fireTappedEvent();
    return false;
}

void BRSStatusBar::fireTappedEvent() { sendEvent(Json{{"type", "tap"}}); }

// The page receives a bare JSON boolean, unlike the tap event's object.
void BRSStatusBar::updateIsVisible(bool visible) { sendEvent(Json(visible)); }

void BRSStatusBar::sendEvent(const Json& message) {
    const auto delegate = commandDelegate();
    // Before _ready or after a reset there is no callback id, and the event is dropped.
    if (!eventsCallbackId_ || !delegate) return;
    BRSPluginResult result(BRSCommandStatusOK, message);
    // Keeping the callback lets the same page callback receive every later event.
    result.setKeepCallback(true);
    delegate->sendPluginResult(result, eventsCallbackId_);
}
