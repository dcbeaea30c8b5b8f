/*
 * Reads and writes the settings map, lower-casing every key first so that names match without
 * regard to case; the boolean and number readers are built on the text reader and fall back to
 * their default only when the key is absent.
 */
#include "shell/BRSSettings.h"

#include "platform/core/Text.h"

std::optional<std::string> briselSettingForKey(const BRSSettings& settings, std::string_view key) {
    auto it = settings.find(platform::toLower(key));
    if (it == settings.end()) return std::nullopt;
    return it->second;
}

bool briselBoolSettingForKey(const BRSSettings& settings, std::string_view key, bool defaultValue) {
    auto value = briselSettingForKey(settings, key);
    return value ? platform::textBoolValue(*value) : defaultValue;
}

double briselFloatSettingForKey(const BRSSettings& settings, std::string_view key, double defaultValue) {
    auto value = briselSettingForKey(settings, key);
    // The platform's float reader parses the text and the result is then widened, so the value
    // keeps only single precision.
    return value ? static_cast<double>(platform::textFloatValue(*value)) : defaultValue;
}

void setBriselSetting(BRSSettings& settings, std::string_view value, std::string_view key) {
    settings[platform::toLower(key)] = std::string(value);
}
