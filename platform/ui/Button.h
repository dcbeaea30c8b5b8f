#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

// A view with a title that runs its actions when the user taps it. Main thread only.
class Button : public View {
public:
    using Action = std::function<void()>;
    using View::View;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    void addAction(Action action) { actions_.push_back(std::move(action)); }
    // A tap: runs the actions in the order they were added (none while the button is disabled).
    void sendActions();

private:
    std::string title_;
    bool enabled_ = true;
    std::vector<Action> actions_;
};

}  // namespace platform
