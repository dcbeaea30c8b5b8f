/*
 * Simulates the ad network as one process-wide object. It logs every call, picks the scenario for
 * each load (a queued one-shot entry before the unit's standing settings), and delivers the
 * outcome after the scenario's delay. It shows full-screen adverts as an AdScreen controller,
 * which counts down with a run-loop timer and grants the reward only for a watched video.
 * AdNetworkScenarioPart reads the scenario keys it knows and later applies them to the simulated
 * device and the network.
 */
#include "platform/ads/SimulatedAdNetwork.h"

#include <cmath>

#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/ViewController.h"

namespace platform {
namespace {

std::shared_ptr<Label> makeLabel(const std::string& text, double size) {
    auto label = std::make_shared<Label>();
    label->setText(text);
    label->setFontSize(size);
    label->setTextColor(Color{1, 1, 1, 1});
    label->setTextAlignment(TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);  // the whole text on the narrowest screens
    label->setMinimumScaleFactor(0.5);
    return label;
}

// A full-screen advert: "Test ad", the unit id, for a video the time it still runs, and a close
// button. Closes by itself at the end of its time.
class AdScreen final : public ViewController {
public:
    AdScreen(std::string unitId, bool video, std::function<void()> rewarded, std::function<void()> closed)
        : unitId_(std::move(unitId)), video_(video), rewarded_(std::move(rewarded)), closed_(std::move(closed)) {}
    // Cancels a pending tick. The timer's lambda holds only a weak pointer, so a tick after
    // destruction would do nothing in any case.
    ~AdScreen() override { RunLoop::main().cancel(timer_); }

    void loadView() override {
        auto view = std::make_shared<View>(Screen::main().bounds());
        view->setBackgroundColor(Color{0.08, 0.08, 0.12, 1});
        title_ = makeLabel(video_ ? "Test ad (rewarded video)" : "Test ad", 26);
        unit_ = makeLabel(unitId_, 15);
        remaining_ = makeLabel("", 15);
        close_ = std::make_shared<Button>();
        close_->setTitle("Close");
        // The button's action holds the screen weakly, since the screen owns the button. Closing
        // by hand counts as not watched, so it grants no reward.
        close_->addAction([weak = std::weak_ptr<AdScreen>(std::static_pointer_cast<AdScreen>(shared_from_this()))] {
            if (auto self = weak.lock()) self->finish(false);
        });
        for (const auto& subview : {std::static_pointer_cast<View>(title_), std::static_pointer_cast<View>(unit_),
                                    std::static_pointer_cast<View>(remaining_), std::static_pointer_cast<View>(close_)})
            view->addSubview(subview);
        setView(view);
    }

    void viewDidLayoutSubviews() override {
        const Rect bounds = view()->bounds();
        // The labels stack around the vertical middle with 16-point margins: on 375 by 667 bounds
        // the title sits at y 273.5 and is 343 wide.
        const double middle = bounds.height() / 2;
        title_->setFrame(Rect{16, middle - 60, bounds.width() - 32, 40});
        unit_->setFrame(Rect{16, middle - 10, bounds.width() - 32, 24});
        remaining_->setFrame(Rect{16, middle + 24, bounds.width() - 32, 24});
        close_->setFrame(Rect{bounds.width() - 96, 28, 80, 36});
    }

    void start(Duration runFor, bool grantAtEnd) {
        endAt_ = now() + runFor;
        grantAtEnd_ = grantAtEnd;
        // Ticking at once sets the remaining-time text. A zero run time finishes, and starts the
        // dismissal, inside this call.
        tick();
    }

    // The screen goes away; `watched`: the video ran to its end.
    void finish(bool watched) {
        // The timer's end, the close button and closePresentedAd can all reach here; only the
        // first call has any effect.
        if (finished_) return;
        finished_ = true;
        RunLoop::main().cancel(timer_);
        if (watched && video_ && rewarded_) rewarded_();
        // Moving the close callback out leaves closed_ empty, so it runs at most once.
        auto closed = std::move(closed_);
        dismissViewController(true, [closed = std::move(closed)] {
            if (closed) closed();
        });
    }

private:
    void tick() {
        const Duration left = endAt_ - now();
        if (left <= Duration::zero()) {
            finish(grantAtEnd_);
            return;
        }
        // Seconds round up. With 2.3 s left the text reads 3 s and the step is 2.3 - 2 = 0.3 s;
        // the next tick shows 2 s and waits 1 s. At 0.4 s left the step is 0.4 s, so the last tick
        // finds nothing left and finishes.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(left);
        if (video_) remaining_->setText("Reward in " + std::to_string(seconds.count()) + " s");
        // Wake at the next whole second of the time left (or at the end).
        const Duration step = left - (seconds - std::chrono::seconds(1));
        timer_ = dispatchAfter(step, [weak = std::weak_ptr<AdScreen>(std::static_pointer_cast<AdScreen>(shared_from_this()))] {
            if (auto self = weak.lock()) self->tick();
        });
    }

    std::string unitId_;
    bool video_;
    std::function<void()> rewarded_;
    std::function<void()> closed_;
    std::shared_ptr<Label> title_, unit_, remaining_;
    std::shared_ptr<Button> close_;
    TimePoint endAt_{};
    bool grantAtEnd_ = false;
    bool finished_ = false;
    RunLoop::TimerId timer_ = 0;
};

}  // namespace

SimulatedAdNetwork& SimulatedAdNetwork::shared() {
    static SimulatedAdNetwork* network = [] {
        // A process reset replaces all of the network's state with a default-constructed one; the
        // object itself is never deleted.
        registerProcessReset([] { *network = SimulatedAdNetwork(); });
        return new SimulatedAdNetwork();
    }();
    return *network;
}

AdUnitScenario SimulatedAdNetwork::unit(const std::string& unitId) const {
    const auto it = units_.find(unitId);
    return it == units_.end() ? AdUnitScenario{} : it->second;
}

void SimulatedAdNetwork::queueLoad(const std::string& unitId, AdUnitScenario scenario) {
    // Queued scenarios are used one per load, first queued first used, ahead of the unit's
    // standing settings.
    queued_[unitId].push_back(std::move(scenario));
}

std::vector<AdCall> SimulatedAdNetwork::calls(const std::string& name) const {
    std::vector<AdCall> found;
    for (const auto& call : calls_)
        if (call.name == name) found.push_back(call);
    return found;
}

std::shared_ptr<ViewController> SimulatedAdNetwork::presentedAd() const { return presented_.lock(); }

bool SimulatedAdNetwork::closePresentedAd() {
    // Only present sets presented_, and it always sets it to an AdScreen, so the static cast
    // holds.
    auto screen = std::static_pointer_cast<AdScreen>(presented_.lock());
    if (!screen) return false;
    screen->finish(false);
    return true;
}

void SimulatedAdNetwork::scheduleLoad(const std::string& unitId, std::function<void(std::optional<Error>)> outcome) {
    AdUnitScenario scenario = unit(unitId);
    if (auto it = queued_.find(unitId); it != queued_.end() && !it->second.empty()) {
        scenario = std::move(it->second.front());
        it->second.pop_front();
    }
    // The outcome always goes through dispatchAfter, even with zero delay. An unfilled load yields
    // an error in domain "SimulatedAdNetwork" with code 1 and the scenario's message.
    dispatchAfter(scenario.loadDelay, [scenario, outcome = std::move(outcome)] {
        if (scenario.fill) {
            outcome(std::nullopt);
        } else {
            outcome(Error{"SimulatedAdNetwork", 1, scenario.error});
        }
    });
}

bool SimulatedAdNetwork::present(const std::shared_ptr<ViewController>& from, const std::string& unitId, bool video,
                                 std::function<void()> rewarded, std::function<void()> closed) {
    if (!from) return false;
    auto screen = std::make_shared<AdScreen>(unitId, video, std::move(rewarded), std::move(closed));
    from->presentViewController(screen, true);
    // The platform can refuse the presentation, for example when the controller already presents
    // another; the new screen's presentingViewController shows whether that happened.
    if (screen->presentingViewController() != from) return false;  // refused by the platform
    presented_ = screen;
    // The player settings decide how long the screen runs and whether reaching its end counts as
    // watched.
    screen->start(player_.closeAfter, player_.watchVideo);
    return true;
}

// Returns false for a key it does not handle, so another part can take it. A non-object "units" or
// a malformed reward amount throws ScenarioError.
bool AdNetworkScenarioPart::read(const std::string& key, const Json& value) {
    if (key == "advertisingId") {
        advertisingId_ = scenarioText(value, key);
    } else if (key == "trackingEnabled") {
        trackingEnabled_ = scenarioBoolean(value, key);
    } else if (key == "units") {
        if (!value.is_object()) throw ScenarioError{quotedScenarioKey(key) + " must be an object"};
        for (const auto& [unitId, unit] : value.items()) {
            // Entries merge into any already read for the same id, with later fields overriding
            // earlier ones.
            AdUnitScenario& entry = units_[unitId];
            forEachScenarioKey(unit, key + "." + unitId, {"fill", "error", "loadMs"},
                               [&](const std::string& field, const Json& v, const std::string& path) {
                                   if (field == "fill") entry.fill = scenarioBoolean(v, path);
                                   if (field == "error") entry.error = scenarioText(v, path);
                                   if (field == "loadMs") entry.loadDelay = scenarioMilliseconds(v, path);
                               });
        }
    } else if (key == "reward") {
        // Starts from the network's current reward, so a scenario that gives only "type" keeps the
        // current amount. The amount is read as text so its digits stay exact.
        AdReward reward = SimulatedAdNetwork::shared().reward();
        forEachScenarioKey(value, key, {"type", "amount"}, [&](const std::string& field, const Json& v, const std::string& path) {
            if (field == "type") reward.type = scenarioText(v, path);
            if (field == "amount") {
                auto amount = DecimalNumber::fromString(scenarioText(v, path));
                if (!amount) throw ScenarioError{quotedScenarioKey(path) + " must be a decimal number as text, like \"10\""};
                reward.amount = *amount;
            }
        });
        reward_ = reward;
    } else if (key == "player") {
        forEachScenarioKey(value, key, {"closeAfterMs", "watchVideo"}, [&](const std::string& field, const Json& v, const std::string& path) {
            if (field == "closeAfterMs") player_.closeAfter = scenarioMilliseconds(v, path);
            if (field == "watchVideo") player_.watchVideo = scenarioBoolean(v, path);
        });
    } else {
        return false;
    }
    return true;
}

void AdNetworkScenarioPart::apply() {
    auto& device = SimulatedDevice::shared();
    // Device settings change only when the scenario named them.
    if (advertisingId_) device.setAdvertisingIdentifier(*advertisingId_);
    if (trackingEnabled_) device.setAdvertisingTrackingEnabled(*trackingEnabled_);
    auto& network = SimulatedAdNetwork::shared();
    for (auto& [unitId, unit] : units_) network.setUnit(unitId, std::move(unit));
    if (reward_) network.setReward(*reward_);
    // The player settings are set on every apply, whether or not the scenario had a "player" key.
    network.setPlayer(player_);
}

}  // namespace platform
