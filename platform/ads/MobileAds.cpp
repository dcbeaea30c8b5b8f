/*
 * Records start-up calls and describes ad requests for the network's call log.
 */
#include "platform/ads/MobileAds.h"

#include "platform/ads/SimulatedAdNetwork.h"

namespace platform {

void MobileAds::startWithApplicationId(const std::string& applicationId) {
    SimulatedAdNetwork::shared().record("MobileAds.start", Json{{"applicationId", applicationId}});
}

Json AdRequest::description() const {
    Json description = Json::object();
    // Unset parts show as null: an empty request gives both keys null.
    description["testDevices"] = testDevices_ ? Json(*testDevices_) : Json(nullptr);
    description["extras"] = extras_ ? extras_->additionalParameters() : Json(nullptr);
    return description;
}

}  // namespace platform
