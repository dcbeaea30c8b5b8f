/*
 * Stores the status bar plugin's hidden and style wishes on a view controller as associated
 * objects. Each setter also installs the controller's answers to the platform, which read the
 * stored values back, defaulting to false and 0.
 */
#include "Plugins/status-bar/BRSViewControllerStatusBar.h"

#include <memory>

#include "platform/ui/ViewController.h"

namespace {

// Keys of the category's own: the addresses of these two objects.
const char kHideStatusBarKey = 'h';
const char kStatusBarStyleKey = 's';

template <typename T>
std::optional<T> stored(const platform::ViewController& controller, const void* key) {
    // The keys live in this file, so only store writes them: a bool under the hide key and an int
    // under the style key. The cast therefore matches what was stored.
    const auto value = std::static_pointer_cast<T>(controller.associatedObject(key));
    return value ? std::optional<T>(*value) : std::nullopt;
}

template <typename T>
void store(platform::ViewController& controller, const void* key, std::optional<T> value) {
    // nullopt stores null, so the getter gives nullopt and the answers fall back to their
    // defaults. The answers are installed again on every store, including one that clears.
    controller.setAssociatedObject(key, value ? std::make_shared<T>(*value) : nullptr);
    // The controller answers the platform's questions with the category's values from now on.
    controller.replaceStatusBarQuestions(
        [](platform::ViewController& c) { return sb_prefersStatusBarHidden(c); },
        [](platform::ViewController& c) { return sb_preferredStatusBarStyle(c); });
}

}  // namespace

std::optional<bool> sb_hideStatusBar(const platform::ViewController& controller) {
    return stored<bool>(controller, &kHideStatusBarKey);
}

void setSb_hideStatusBar(platform::ViewController& controller, std::optional<bool> hide) {
    store(controller, &kHideStatusBarKey, hide);
}

std::optional<int> sb_statusBarStyle(const platform::ViewController& controller) {
    return stored<int>(controller, &kStatusBarStyleKey);
}

void setSb_statusBarStyle(platform::ViewController& controller, std::optional<int> style) {
    store(controller, &kStatusBarStyleKey, style);
}

bool sb_prefersStatusBarHidden(const platform::ViewController& controller) {
    return sb_hideStatusBar(controller).value_or(false);
}

int sb_preferredStatusBarStyle(const platform::ViewController& controller) {
    // An unset style answers 0.
    return sb_statusBarStyle(controller).value_or(0);
}
