#pragma once

#include "shell/BRSPlugin.h"

// Makes the device vibrate. Never answers.
class BRSVibration : public BRSPlugin {
public:
    static constexpr const char* kClassName = "BRSVibration";

    const ActionTable& actionTable() const override;
    void vibrate(const BRSInvokedUrlCommand& command);
};
