/*
 * Both overrides forward unchanged to BRSCommandDelegateImpl, so this delegate behaves as the
 * shell's own.
 */
#include "app/MainCommandDelegate.h"

std::shared_ptr<BRSPlugin> MainCommandDelegate::getCommandInstance(const std::string& pluginName) {
    return BRSCommandDelegateImpl::getCommandInstance(pluginName);
}

std::optional<std::string> MainCommandDelegate::pathForResource(const std::string& resourcePath) {
    return BRSCommandDelegateImpl::pathForResource(resourcePath);
}
