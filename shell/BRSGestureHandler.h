#pragma once

#include <memory>

#include "shell/BRSPlugin.h"

namespace platform {
class GestureRecognizer;
class LongPressGestureRecognizer;
}  // namespace platform

// Keeps long presses away from the page's content when the preferences "SuppressesLongPressGesture"
// (and, for a shorter press, "Suppresses3DTouchGesture") ask for it. No page actions.
class BRSGestureHandler : public BRSPlugin {
public:
    static constexpr const char* kClassName = "BRSGestureHandler";

    void pluginInitialize() override;
    void applyLongPressFix();
    // The recogniser's action: it only takes the press for itself.
    void handleLongPressGestures(platform::GestureRecognizer& recognizer);

    std::shared_ptr<platform::LongPressGestureRecognizer> lpgr() const { return lpgr_; }
    void setLpgr(std::shared_ptr<platform::LongPressGestureRecognizer> recognizer) { lpgr_ = std::move(recognizer); }

private:
    std::shared_ptr<platform::LongPressGestureRecognizer> lpgr_;
};
