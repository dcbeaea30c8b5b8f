#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// What config.xml names, shared by its reader and the view controller: the service-to-class map
// and the services started with the app.
using BRSPluginMap = std::map<std::string, std::string>;
using BRSPluginMapRef = std::shared_ptr<BRSPluginMap>;
using BRSStartupPluginNames = std::vector<std::string>;
using BRSStartupPluginNamesRef = std::shared_ptr<BRSStartupPluginNames>;
