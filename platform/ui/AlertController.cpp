/*
 * Builds alert panels and runs the handler of the first button tapped, then dismisses the panel.
 * It also tells one process-wide hook of each panel as it appears.
 */
#include "platform/ui/AlertController.h"

#include "platform/core/Process.h"

namespace platform {
namespace {

AlertController::PresentationHook& presentationHook() {
    // The initializer runs once, so the reset that clears the hook is registered only once.
    static AlertController::PresentationHook hook = [] {
        registerProcessReset([] { presentationHook() = nullptr; });
        return AlertController::PresentationHook();
    }();
    return hook;
}

}  // namespace

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message, AlertControllerStyle style) {
    return std::shared_ptr<AlertController>(new AlertController(std::move(title), std::move(message), style));
}

void AlertController::addTextField(const std::function<void(AlertTextField&)>& configure) {
    textFields_.emplace_back();
    if (configure) configure(textFields_.back());
}

bool AlertController::tapButton(std::size_t index) {
    if (tapped_ || index >= actions_.size()) return false;
    // Set before the handler runs, so only the first tap counts, even a tap made from inside the
    // handler; an out-of-range tap does not use it up.
    tapped_ = true;
    const auto self = shared_from_this();  // the handler may drop the last other reference
    const auto handler = actions_[index].handler;
    if (handler) handler();
    dismissViewController(true);
    return true;
}

void AlertController::setPresentationHook(PresentationHook hook) { presentationHook() = std::move(hook); }

void AlertController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The hook is copied first, so replacing it from inside the call does not destroy the one
    // running.
    if (const auto hook = presentationHook()) hook(std::static_pointer_cast<AlertController>(shared_from_this()));
}

}  // namespace platform
