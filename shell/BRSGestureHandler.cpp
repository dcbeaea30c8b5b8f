/*
 * Puts a long-press recogniser on the web view's page content when the settings ask for it, so
 * presses go to a handler that does nothing. All of this happens once, from pluginInitialize.
 * Without a command delegate, settings or the setting itself, no recogniser is made.
 */
#include "shell/BRSGestureHandler.h"

#include "platform/core/Log.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSSettings.h"

void BRSGestureHandler::pluginInitialize() { applyLongPressFix(); }

void BRSGestureHandler::applyLongPressFix() {
    const auto delegate = commandDelegate();
    const auto settings = delegate ? delegate->settings() : nullptr;
    if (!settings || !briselBoolSettingForKey(*settings, "suppresseslongpressgesture", false)) return;

    // The recogniser holds only a weak reference, so the view does not keep the plugin alive;
    // after the plugin is gone, presses are ignored.
    const std::weak_ptr<BRSGestureHandler> weakSelf = sharedAs<BRSGestureHandler>();
    lpgr_ = std::make_shared<platform::LongPressGestureRecognizer>([weakSelf](platform::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->handleLongPressGestures(recognizer);
    });
    // The durations are the platform's single-precision values.
    lpgr_->setMinimumPressDuration(0.45f);
    lpgr_->setAllowableMovement(200);
    // When this setting is on, the shorter duration replaces the one set above.
    if (briselBoolSettingForKey(*settings, "suppresses3dtouchgesture", false)) lpgr_->setMinimumPressDuration(0.15f);

    const auto web = webView();
    if (!web || web->subviews().empty()) {
        platform::log("No webview subviews found, not applying the longpress fix.");
        return;
    }
    for (const auto& subview : web->subviews()) {
        if (auto scrollView = std::dynamic_pointer_cast<platform::ScrollView>(subview)) {
            // The scroll view's first subview holds the page's content.
            if (!scrollView->subviews().empty()) scrollView->subviews().front()->addGestureRecognizer(lpgr_);
            // Only the first scroll view is used. If it has no subviews, the recogniser is made
            // but attached to nothing.
            return;
        }
    }
}

void BRSGestureHandler::handleLongPressGestures(platform::GestureRecognizer&) {}
