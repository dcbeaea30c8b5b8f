/*
 * Declares the config reader as an XML parser delegate. Its results are built in shared
 * containers, which callers take through the getters once parsing is done and which stay valid
 * after the parser is gone.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/core/Xml.h"
#include "shell/BRSSettings.h"
#include "shell/internal/BRSPluginMap.h"

// Reads config.xml: preferences, the service-to-class plugin map, the onload plugins and the start page.
class BRSConfigParser : public platform::XmlParserDelegate {
public:
    void didStartElement(platform::XmlParser& parser, const std::string& name,
                         const platform::XmlAttributes& attributes) override;
    void didEndElement(platform::XmlParser& parser, const std::string& name) override;
    // Parse errors are ignored, so the results hold whatever was read before the error.
    void parseErrorOccurred(platform::XmlParser&, const platform::Error&) override {}

    BRSPluginMapRef pluginsDict() const { return pluginsDict_; }
    BRSSettingsRef settings() const { return settings_; }
    const std::optional<std::string>& startPage() const { return startPage_; }
    BRSStartupPluginNamesRef startupPluginNames() const { return startupPluginNames_; }

private:
    // Holds a value only between a feature's start and end tags.
    std::optional<std::string> featureName_;
    // Each container is created per parser, so every parse starts from empty results.
    BRSPluginMapRef pluginsDict_ = std::make_shared<BRSPluginMap>();
    BRSSettingsRef settings_ = std::make_shared<BRSSettings>();
    std::optional<std::string> startPage_;
    BRSStartupPluginNamesRef startupPluginNames_ = std::make_shared<BRSStartupPluginNames>();
};
