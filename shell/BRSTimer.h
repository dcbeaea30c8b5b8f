#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/core/Clock.h"

// One running span of time.
class BRSTimerItem {
public:
    std::string name;  // as given to start(), for the log line
    platform::TimePoint started{};
    std::optional<platform::TimePoint> ended;

    void log() const;
};

// Named timers that log each finished span in milliseconds. Names compare without regard to case.
// Main thread only.
class BRSTimer {
public:
    static void start(const std::string& name);
    static void stop(const std::string& name);
    static void clearAll();
    static BRSTimer& sharedInstance();

    void add(const std::string& name);
    void remove(const std::string& name);
    void removeAll();
    const std::map<std::string, BRSTimerItem>& items() const { return items_; }

private:
    std::map<std::string, BRSTimerItem> items_;  // lower-cased name -> running timer
};
