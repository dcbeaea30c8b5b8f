#pragma once

#include <functional>
#include <utility>

namespace platform {

// Recognises a gesture on the view it is attached to (View::addGestureRecognizer) and then runs
// its action. The action is the target-action pair of the platform: whoever installs the recogniser
// captures its target (weakly, as the platform does not retain targets). Main thread only.
class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {}) : action_(std::move(action)) {}
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // The gesture was recognised: runs the action while enabled (the simulated device's touch).
    void recognize() {
        if (enabled_ && action_) action_(*this);
    }

private:
    Action action_;
    bool enabled_ = true;
};

// A press held in place for a while.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    // Seconds the fingers must stay down (the platform's default: 0.5).
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
    // Points the fingers may move before the gesture fails (the platform's default: 10).
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }

private:
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10;
};

}  // namespace platform
