#pragma once

#include "platform/ui/View.h"

namespace platform {

// The platform's spinner looks (its numbers).
enum ActivityIndicatorViewStyle : int {
    ActivityIndicatorViewStyleWhiteLarge = 0,
    ActivityIndicatorViewStyleWhite = 1,
    ActivityIndicatorViewStyleGray = 2,
};

// A spinner that turns while something runs. Stopped, it hides itself when hidesWhenStopped is on
// (the default); started, it shows. Main thread only.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(int style = ActivityIndicatorViewStyleWhite) : style_(style) { setHidden(true); }

    int activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(int style) { style_ = style; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on) {
        hidesWhenStopped_ = on;
        if (!animating_) setHidden(on);
    }
    bool isAnimating() const { return animating_; }
    void startAnimating() {
        animating_ = true;
        setHidden(false);
    }
    void stopAnimating() {
        animating_ = false;
        if (hidesWhenStopped_) setHidden(true);
    }

private:
    int style_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace platform
