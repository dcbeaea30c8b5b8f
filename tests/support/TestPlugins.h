#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/BRSPlugin.h"

// Plugins for tests of the bridge, made by name like the shell's own.

// "echo": answers its first argument with status 1. "noop": does nothing and answers nothing.
class EchoPlugin : public BRSPlugin {
public:
    static constexpr const char* kClassName = "EchoPlugin";
    const ActionTable& actionTable() const override;
    void echo(const BRSInvokedUrlCommand& command);
    void noop(const BRSInvokedUrlCommand& command);
};

// "repeat" [n]: answers 1, 2, ... n with status 1, each marked keep-callback.
class KeepCallbackPlugin : public BRSPlugin {
public:
    static constexpr const char* kClassName = "KeepCallbackPlugin";
    const ActionTable& actionTable() const override;
    void repeat(const BRSInvokedUrlCommand& command);
};

// "work" [ms]: takes ms milliseconds of the process clock (a manual clock is advanced, the real
// one slept on), then answers ms with status 1.
class SlowPlugin : public BRSPlugin {
public:
    static constexpr const char* kClassName = "SlowPlugin";
    const ActionTable& actionTable() const override;
    void work(const BRSInvokedUrlCommand& command);
};

// "fail": throws TestPluginFailure.
struct TestPluginFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
class ThrowingPlugin : public BRSPlugin {
public:
    static constexpr const char* kClassName = "ThrowingPlugin";
    const ActionTable& actionTable() const override;
    void fail(const BRSInvokedUrlCommand& command);
};

// Votes on navigations as the test says and notes every question and command in one journal:
// "<class name> <navigation type> <url>" and "<class name> ran <callback id>" ("note" answers
// "noted" with status 1). Registered under several class names (kClassNames); the votes and the
// journal are the test's to clear.
class Voter : public BRSPlugin {
public:
    static constexpr const char* kClassNames[] = {"VoterA", "VoterB", "VoterC"};
    // The vote of each class name (none, or a name not listed: no answer).
    static std::map<std::string, std::optional<bool>>& votes();
    static std::vector<std::string>& journal();

    std::optional<bool> shouldOverrideLoadWithRequest(const platform::UrlRequest& request, int type) override;
    const ActionTable& actionTable() const override;
    void note(const BRSInvokedUrlCommand& command);
};

// Registers the plugins above and TestEngine with the class registry.
void registerTestPlugins();
