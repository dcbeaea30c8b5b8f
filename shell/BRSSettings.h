#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The settings dictionary: lower-cased preference names to their texts. One shared object: the
// configuration reader fills it, the view controller holds it and every reader sees its writes.
//
// Threading: main thread only (a plain map; it is written while the view loads and read after).
// Lifetime: shared by whoever holds the reference; the view controller replaces its reference
// when it reloads the configuration, so holders of the old one keep the old values.
using BRSSettings = std::map<std::string, std::string>;
using BRSSettingsRef = std::shared_ptr<BRSSettings>;

// The value stored under the key lower-cased, or nullopt.
std::optional<std::string> briselSettingForKey(const BRSSettings& settings, std::string_view key);
// The platform's text-to-boolean rule on the value; the default when absent.
bool briselBoolSettingForKey(const BRSSettings& settings, std::string_view key, bool defaultValue);
// The leading decimal number of the value read with single precision; the default when absent.
double briselFloatSettingForKey(const BRSSettings& settings, std::string_view key, double defaultValue);
// Stores the value under the key lower-cased.
void setBriselSetting(BRSSettings& settings, std::string_view value, std::string_view key);
