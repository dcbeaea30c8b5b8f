/*
 * Defines the interface that plugins hold to reach the shell: resource paths, other plugins,
 * result delivery, script evaluation, background work, settings and the URL transformer.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Url.h"
#include "shell/BRSSettings.h"

// Forward declarations are enough, since the interface takes these only by reference or through a
// shared pointer.
class BRSPlugin;
class BRSPluginResult;

// The plugins' door back into the shell.
class BRSCommandDelegate {
public:
    using UrlTransformer = std::function<platform::Url(const platform::Url&)>;

    virtual ~BRSCommandDelegate() = default;

    virtual std::optional<std::string> pathForResource(const std::string& resourcePath) = 0;
    virtual std::shared_ptr<BRSPlugin> getCommandInstance(const std::string& pluginName) = 0;
    // Any thread. A nullopt callback id is the page's null.
    virtual void sendPluginResult(const BRSPluginResult& result, const std::optional<std::string>& callbackId) = 0;
    virtual void evalJs(const std::string& js) = 0;
    virtual void evalJs(const std::string& js, bool scheduledOnRunLoop) = 0;
    virtual void runInBackground(std::function<void()> block) = 0;
    virtual std::string userAgent() = 0;
    virtual BRSSettingsRef settings() = 0;
    // The transformer is a plain function from URL to URL; the setter lets a plugin replace the
    // one in use.
    virtual UrlTransformer urlTransformer() const = 0;
    virtual void setUrlTransformer(UrlTransformer transformer) = 0;
};
