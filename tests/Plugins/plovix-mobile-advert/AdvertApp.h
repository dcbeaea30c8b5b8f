#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/consent/SimulatedConsentService.h"
#include "Plugins/plovix-mobile-advert/PlovixAd.h"
#include "tests/support/BridgedApp.h"

// The app on the simulated platform with the bridge page behind its web view, for the advert
// plugin's tests. `features` adds config entries before launch.
struct AdvertApp : BridgedApp {
    explicit AdvertApp(const std::function<void(AppHarness&)>& features = {}) {
        app.registerClass<PlovixAd>(PlovixAd::kClassName);
        if (features) features(app);
        launch();
    }

    void run(platform::Duration span = std::chrono::seconds(5)) { app.loop().runFor(span); }
    // The latest answer to a callback id as "status message" ("none" without one).
    std::string answer(const std::string& callbackId) const {
        auto last = bridge.answer(callbackId);
        if (!last) return "none";
        return std::to_string(last->status) + " " + (last->message.is_string() ? last->message.get<std::string>() : last->message.dump());
    }
    std::size_t answerCount(const std::string& callbackId) const { return bridge.answers(callbackId).size(); }

    void consentScenario(const std::function<void(platform::ConsentScenario&)>& change) {
        auto& service = platform::SimulatedConsentService::shared();
        platform::ConsentScenario scenario = service.scenario();
        change(scenario);
        service.setScenario(scenario);
    }
};
