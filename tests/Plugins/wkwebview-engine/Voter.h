#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/UrlRequest.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSPluginResult.h"

// A plugin that votes on navigations as the test says and notes every question and command in one
// journal: "<class name> <type> <url>" and "<class name> ran <callback id>". Register it under
// several class names; the votes and the journal are the test's to clear.
class Voter : public BRSPlugin {
public:
    static std::map<std::string, std::optional<bool>>& votes() {
        static std::map<std::string, std::optional<bool>> table;
        return table;
    }
    static std::vector<std::string>& journal() {
        static std::vector<std::string> lines;
        return lines;
    }

    std::optional<bool> shouldOverrideLoadWithRequest(const platform::UrlRequest& request, int type) override {
        journal().push_back(className() + " " + std::to_string(type) + " " + request.url->absoluteString());
        return votes()[className()];
    }

    const ActionTable& actionTable() const override {
        static const ActionTable table{action("note", &Voter::note)};
        return table;
    }
    void note(const BRSInvokedUrlCommand& command) {
        journal().push_back(className() + " ran " + command.callbackId().value_or("null"));
        commandDelegate()->sendPluginResult(BRSPluginResult(BRSCommandStatusOK, "noted"), command.callbackId());
    }
};
