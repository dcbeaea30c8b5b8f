/*
 * Implements the test plugins. Each action table is a function-local static built on first use,
 * and each action answers through the command delegate. SlowPlugin spends its time on whichever
 * clock the process has. Voter keeps its votes and journal in statics shared by every instance and
 * registered name, so they outlive single tests until cleared.
 */
#include "tests/support/TestPlugins.h"

#include <chrono>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/UrlRequest.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSPluginResult.h"
#include "tests/support/TestEngine.h"

namespace {

void answer(BRSPlugin& plugin, const BRSInvokedUrlCommand& command, const BRSPluginResult& result) {
    // With no command delegate, the result is dropped without error.
    if (auto delegate = plugin.commandDelegate()) delegate->sendPluginResult(result, command.callbackId());
}

// An integer argument; booleans count as 0 and 1, anything else as 0.
int intArgument(const BRSInvokedUrlCommand& command, std::size_t index) {
    platform::Json value = command.argumentAtIndex(index, 0, BRSValueClass::Number);
    return value.is_boolean() ? static_cast<int>(value.get<bool>()) : value.get<int>();
}

}  // namespace

const BRSPlugin::ActionTable& EchoPlugin::actionTable() const {
    static const ActionTable table{action("echo", &EchoPlugin::echo), action("noop", &EchoPlugin::noop)};
    return table;
}

void EchoPlugin::echo(const BRSInvokedUrlCommand& command) {
    answer(*this, command, BRSPluginResult(BRSCommandStatusOK, command.argumentAtIndex(0)));
}

void EchoPlugin::noop(const BRSInvokedUrlCommand&) {}

const BRSPlugin::ActionTable& KeepCallbackPlugin::actionTable() const {
    static const ActionTable table{action("repeat", &KeepCallbackPlugin::repeat)};
    return table;
}

void KeepCallbackPlugin::repeat(const BRSInvokedUrlCommand& command) {
    const int count = intArgument(command, 0);
    // A count of zero or less sends nothing, while [3] sends 1, 2 and 3 in that order, each
    // keeping the callback.
    for (int i = 1; i <= count; ++i) {
        auto result = BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, i);
        result->setKeepCallbackAsBool(true);
        answer(*this, command, *result);
    }
}

const BRSPlugin::ActionTable& SlowPlugin::actionTable() const {
    static const ActionTable table{action("work", &SlowPlugin::work)};
    return table;
}

void SlowPlugin::work(const BRSInvokedUrlCommand& command) {
    const int ms = intArgument(command, 0);
    const auto clock = platform::clock();
    // Under a manual clock, such as TestShellTest's, time jumps ahead instead of sleeping, so
    // [250] answers 250 at once.
    if (clock->isManual())
        static_cast<platform::ManualClock&>(*clock).advance(std::chrono::milliseconds(ms));
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    answer(*this, command, *BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, ms));
}

const BRSPlugin::ActionTable& ThrowingPlugin::actionTable() const {
    static const ActionTable table{action("fail", &ThrowingPlugin::fail)};
    return table;
}

// The exception is thrown out of the action for the caller to handle.
void ThrowingPlugin::fail(const BRSInvokedUrlCommand&) { throw TestPluginFailure("ThrowingPlugin.fail"); }

std::map<std::string, std::optional<bool>>& Voter::votes() {
    static std::map<std::string, std::optional<bool>> table;
    return table;
}

std::vector<std::string>& Voter::journal() {
    static std::vector<std::string> lines;
    return lines;
}

std::optional<bool> Voter::shouldOverrideLoadWithRequest(const platform::UrlRequest& request, int type) {
    // request.url is dereferenced unchecked, so it must hold a URL.
    journal().push_back(className() + " " + std::to_string(type) + " " + request.url->absoluteString());
    const auto vote = votes().find(className());
    // Votes are keyed by the registered class name, and a missing entry and an entry holding
    // nullopt both mean no vote.
    return vote == votes().end() ? std::nullopt : vote->second;
}

const BRSPlugin::ActionTable& Voter::actionTable() const {
    static const ActionTable table{action("note", &Voter::note)};
    return table;
}

void Voter::note(const BRSInvokedUrlCommand& command) {
    // A command without a callback id is noted as "ran null".
    journal().push_back(className() + " ran " + command.callbackId().value_or("null"));
    answer(*this, command, BRSPluginResult(BRSCommandStatusOK, "noted"));
}

void registerTestPlugins() {
    BRSClassRegistry::registerClass<EchoPlugin>(EchoPlugin::kClassName);
    BRSClassRegistry::registerClass<KeepCallbackPlugin>(KeepCallbackPlugin::kClassName);
    BRSClassRegistry::registerClass<SlowPlugin>(SlowPlugin::kClassName);
    BRSClassRegistry::registerClass<ThrowingPlugin>(ThrowingPlugin::kClassName);
    // One class is registered under three names, and instances tell their votes apart by
    // className().
    for (const char* name : Voter::kClassNames) BRSClassRegistry::registerClass<Voter>(name);
    // The engines are registered here too, so tests get them along with the plugins.
    registerTestEngine();
}
