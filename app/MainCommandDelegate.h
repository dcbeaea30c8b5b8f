#pragma once

#include "shell/internal/BRSCommandDelegateImpl.h"

// The application's command delegate: the place where an application customises the shell's.
// The shell itself always makes a BRSCommandDelegateImpl.
class MainCommandDelegate : public BRSCommandDelegateImpl {
public:
    std::shared_ptr<BRSPlugin> getCommandInstance(const std::string& pluginName) override;
    std::optional<std::string> pathForResource(const std::string& resourcePath) override;
};
