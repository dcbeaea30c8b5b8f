#pragma once

#include "shell/BRSPlugin.h"

// Writes the page's console messages to the platform log. Never answers.
class BRSLogger : public BRSPlugin {
public:
    static constexpr const char* kClassName = "BRSLogger";

    const ActionTable& actionTable() const override;

    // Arguments: the level text and the message. "LOG" logs the message alone; any other level
    // (also "log") logs "<level>: <message>".
    void logLevel(const BRSInvokedUrlCommand& command);
};
