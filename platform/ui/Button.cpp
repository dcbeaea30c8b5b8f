#include "platform/ui/Button.h"

namespace platform {

void Button::sendActions() {
    if (!enabled_) return;
    const auto keep = weak_from_this().lock();  // an action may take the button out of its tree
    for (const auto& action : std::vector(actions_)) action();
}

}  // namespace platform
