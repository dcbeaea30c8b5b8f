#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

// The simulated mobile-ads SDK: its start-up call, ad requests and ad sizes. The banner view, the
// interstitial and the rewarded video are in their own headers; SimulatedAdNetwork.h says what the
// simulated network answers and records. Everything runs on the main thread; no locks.

namespace platform {

class MobileAds {
public:
    // The simulated network's own sample application id, for apps in test mode.
    static constexpr const char* kSampleApplicationId = "simads-sample-app~0000000001";

    // Process-wide start-up with the application id; may be called again (each call is recorded).
    static void startWithApplicationId(const std::string& applicationId);
};

// Parameters that travel with a request to the network.
class AdNetworkExtras {
public:
    const Json& additionalParameters() const { return additionalParameters_; }
    void setAdditionalParameters(Json parameters) { additionalParameters_ = std::move(parameters); }

private:
    Json additionalParameters_ = Json::object();
};

// One ad request: made empty, filled, then handed to one load.
class AdRequest {
public:
    static std::shared_ptr<AdRequest> request() { return std::make_shared<AdRequest>(); }

    // Identifiers of devices that get test adverts; none set: none.
    const std::optional<std::vector<std::string>>& testDevices() const { return testDevices_; }
    void setTestDevices(std::vector<std::string> devices) { testDevices_ = std::move(devices); }
    void registerAdNetworkExtras(std::shared_ptr<AdNetworkExtras> extras) { extras_ = std::move(extras); }
    std::shared_ptr<AdNetworkExtras> adNetworkExtras() const { return extras_; }

    // {"testDevices": [...] or null, "extras": {...} or null}: how the call records show it.
    Json description() const;

private:
    std::optional<std::vector<std::string>> testDevices_;
    std::shared_ptr<AdNetworkExtras> extras_;
};

// A banner size in points with the network's flags word.
struct AdSize {
    double width = 0;
    double height = 0;
    unsigned flags = 0;
    bool operator==(const AdSize&) const = default;

    // Full-width sizes: the network gives them the width of their superview's layout and a height
    // of its choice (50 points in portrait, 32 in landscape).
    bool isAdaptive() const { return flags != 0; }
};

inline constexpr AdSize kAdSizeBanner{320, 50, 0};
inline constexpr AdSize kAdSizeLargeBanner{320, 100, 0};
inline constexpr AdSize kAdSizeMediumRectangle{300, 250, 0};
inline constexpr AdSize kAdSizeFullBanner{468, 60, 0};
inline constexpr AdSize kAdSizeLeaderboard{728, 90, 0};
inline constexpr AdSize kAdSizeAdaptivePortrait{0, 0, 18};
inline constexpr AdSize kAdSizeAdaptiveLandscape{0, 0, 26};

}  // namespace platform
