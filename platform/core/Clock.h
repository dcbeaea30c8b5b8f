#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace platform {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// A monotonic clock. The process uses one at a time; tests install a ManualClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual bool isManual() const { return false; }
};

class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// Time that moves only when told to (by advance(), or by the run loop's runFor()).
class ManualClock final : public Clock {
public:
    TimePoint now() const override { return now_.load(); }
    bool isManual() const override { return true; }
    void advance(Duration d) { now_.store(now_.load() + d); }
    void set(TimePoint t) { now_.store(t); }

private:
    std::atomic<TimePoint> now_{TimePoint{} + std::chrono::hours(1)};
};

// Safe from any thread, also while another installs a clock: each caller holds the clock it read.
std::shared_ptr<Clock> clock();
TimePoint now();
void setClock(std::shared_ptr<Clock> clock);  // nullptr restores the steady clock

}  // namespace platform
