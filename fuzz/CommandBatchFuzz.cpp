// The command-batch path from page text to answer text, then on through the app's real plugins.
//
// The batch is parsed, and every command's typed arguments, byte-buffer markers and the answers a
// plugin builds from them are exercised. Then the first kAppCommands commands go to the app as the
// page sent them (callback ids and byte-buffer markers untouched; texts may use the shorthands of
// tests/support/ContainerHarness.h, "$p/" for the persistent file system and so on). The app runs
// over a real temporary container with the plugins of the template bundle: the file service, the
// advert plugin on the simulated ad network (launched with a scenario, as --ad-network gives one),
// the in-app browser on the simulated web backend, the console, the status bar and vibration. The
// "root" file system is left out and no file may grow past 1 MiB, so positions of any size reach
// the plugins while nothing outside the temporary folders can be touched.
//
// After each input: nothing crashed, every file command the app can answer (a known action and a
// callback id it accepts) was answered, and the canary folder outside the container is unchanged.
// Waits are bounded: a fixed number of settling rounds, and simulated time for the timers.
#include <chrono>
#include <map>

#include "app/AdNetworkScenario.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ui/Application.h"
#include "shell/BRSCollections.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSPluginResult.h"
#include "shell/internal/BRSCommandDelegateImpl.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/ContainerHarness.h"

namespace {

using platform::Json;

constexpr BRSValueClass kClasses[] = {BRSValueClass::Text, BRSValueClass::Number, BRSValueClass::Array,
                                      BRSValueClass::Dictionary, BRSValueClass::Data};

// Commands of one input that reach the app; the rest of a batch is only parsed.
constexpr std::size_t kAppCommands = 16;
// Settling rounds while file answers are due, and the simulated time given to timers (advert
// loads, full-screen adverts that close by themselves, the consent form's choice).
constexpr int kSettleRounds = 50;
constexpr auto kTimerTime = std::chrono::seconds(10);

constexpr const char* kScenario = R"({
    "advertisingId": "6D92078A-8246-4BA4-AE5B-76104861E7DC", "trackingEnabled": true,
    "units": {"empty": {"fill": false, "error": "Request Error: No ad to show.", "loadMs": 0},
              "quick": {"loadMs": 0}},
    "reward": {"type": "coins", "amount": "10"},
    "player": {"closeAfterMs": 2000, "watchVideo": true},
    "consent": {"inRegion": true, "formChoice": "non_personalized"}})";

// Every answer text is JSON the page can read back (null when the message could not be written).
void answer(const BRSPluginResult::Ptr& result) {
    const std::string text = result->argumentsAsJSON();
    fuzz::require(platform::parseJson(text).has_value());
}

void exerciseCommand(const BRSInvokedUrlCommand& command) {
    const auto& arguments = command.arguments();
    fuzz::require(arguments.is_array());
    for (std::size_t i = 0; i <= arguments.size(); ++i) {
        for (auto valueClass : kClasses) {
            auto value = command.argumentAtIndex(i, nullptr, valueClass);
            if (valueClass == BRSValueClass::Data && !value.is_null()) {
                answer(BRSPluginResult::resultWithStatusMessageAsArrayBuffer(BRSCommandStatusOK, value.get_binary()));
            }
        }
    }
    answer(BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatusOK, arguments));
    answer(BRSPluginResult::resultWithStatusMessageAsMultipart(BRSCommandStatusOK, arguments));
    if (command.callbackId()) {
        answer(BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusError, *command.callbackId()));
    }
}

ContainerHarness* harness = nullptr;

}  // namespace

// One app for the whole run, with the services of the template bundle.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness = new ContainerHarness([](AppHarness& bundle) {
        bundle.feature("StatusBar", "BRSStatusBar", true)
            .feature("Console", "BRSLogger")
            .feature("Vibration", "BRSVibration")
            .feature("LongPress", "BRSGestureHandler", true)
            .feature("InAppBrowser", "BRSInAppBrowser")
            .feature("PlovixAd", "PlovixAd")
            .feature("HandleOpenUrl", "BRSHandleOpenURL", true)
            .beforeLaunch([] { fuzz::require(!applyAdNetworkScenario(kScenario)); });
    });
    // URLs opened in the system are only recorded, never handed to the desktop.
    fuzz::require(!platform::Application::shared().isDesktopHandOffEnabled());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Once the fuzzer's own signal handlers are in place.
    static const bool limited = (fuzz::limitFileSize(1 << 20), true);
    (void)limited;
    ContainerHarness& app = *harness;
    app.app().log().clear();
    auto batch = brs_JSONObject(fuzz::text(data, size));
    if (!batch || !batch->is_array()) return 0;

    const auto delegate = std::dynamic_pointer_cast<BRSCommandDelegateImpl>(app.app().viewController()->commandDelegate());
    fuzz::require(delegate != nullptr);
    const auto files = delegate->getCommandInstance("File");
    // Per callback id, how many answers the file service owes.
    std::map<std::string, std::size_t> owed;
    std::size_t sent = 0;
    for (auto& element : *batch) {
        const bool toApp = sent < kAppCommands;
        if (toApp) {
            element = app.expand(std::move(element));
            app.bridge().sendRaw(element);
            ++sent;
        }
        const auto command = BRSInvokedUrlCommand::commandFromJson(std::move(element));
        // "INVALID" is the page's id for a command that wants no answer.
        if (toApp && command.className() == "File" && command.methodName() &&
            files->actionTable().contains(*command.methodName()) && delegate->isValidCallbackId(command.callbackId()) &&
            *command.callbackId() != "INVALID")
            ++owed[*command.callbackId()];
        exerciseCommand(command);
    }

    auto answered = [&] {
        for (const auto& [callbackId, count] : owed)
            if (app.bridge().answers(callbackId).size() < count) return false;
        return true;
    };
    for (int round = 0; round < kSettleRounds && !answered(); ++round) app.settle();
    app.app().loop().runFor(kTimerTime);
    app.settle();
    fuzz::require(answered());

    // The browser window goes for the next input; the canary holds whatever the input did.
    app.bridge().send("INVALID", "InAppBrowser", "close");
    app.app().loop().runFor(kTimerTime);
    app.settle();
    fuzz::require(app.canaryUnchanged());
    app.reset();
    return 0;
}
