/*
 * Checks a JSON scenario and turns the first problem into a message that names the key's path. The
 * value readers and forEachScenarioKey throw ScenarioError, and applyScenario catches it. So every
 * part reads first, and apply() runs only after every top-level key has been read with no error.
 */
#include "platform/core/ScenarioReading.h"

#include <algorithm>

#include "platform/core/Text.h"

namespace platform {

// The path is escaped before quoting, so a key holding a newline still gives a one-line message;
// the empty top-level path yields just a pair of quotes.
std::string quotedScenarioKey(const std::string& path) {
    std::string quoted(1, '"');
    quoted += escapeControlCharacters(path);
    quoted += '"';
    return quoted;
}

void forEachScenarioKey(const Json& object, const std::string& path, std::initializer_list<std::string_view> known,
                        const std::function<void(const std::string& key, const Json& value, const std::string& keyPath)>& read) {
    if (!object.is_object()) throw ScenarioError{quotedScenarioKey(path) + " must be an object"};
    for (const auto& [key, value] : object.items()) {
        // Nested paths join with dots: key "fill" under path "units.b" gives "units.b.fill"; at
        // the top level the key alone is its path.
        const std::string keyPath = path.empty() ? key : path + "." + key;
        // The key is checked before read runs, so an unknown key is reported even when its value
        // would also fail.
        if (std::find(known.begin(), known.end(), key) == known.end())
            throw ScenarioError{"unknown key " + quotedScenarioKey(keyPath)};
        read(key, value, keyPath);
    }
}

bool scenarioBoolean(const Json& value, const std::string& path) {
    if (!value.is_boolean()) throw ScenarioError{quotedScenarioKey(path) + " must be true or false"};
    return value.get<bool>();
}

std::string scenarioText(const Json& value, const std::string& path) {
    if (!value.is_string()) throw ScenarioError{quotedScenarioKey(path) + " must be a text"};
    return value.get<std::string>();
}

std::optional<std::string> scenarioTextOrNull(const Json& value, const std::string& path) {
    if (value.is_null()) return std::nullopt;
    return scenarioText(value, path);
}

std::chrono::milliseconds scenarioMilliseconds(const Json& value, const std::string& path) {
    // A fractional number such as 1.5 fails is_number_integer; negatives are refused, and 86400000
    // is the largest value accepted.
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 86'400'000)
        throw ScenarioError{quotedScenarioKey(path) + " must be a whole number of milliseconds (0 to 86400000)"};
    return std::chrono::milliseconds(value.get<long long>());
}

std::optional<std::string> applyScenario(const Json& root, std::initializer_list<ScenarioPart*> parts) {
    try {
        if (!root.is_object()) throw ScenarioError{quotedScenarioKey("") + " must be an object"};
        for (const auto& item : root.items()) {
            const std::string& key = item.key();
            // Parts are asked in the order given, and none_of stops at the first that takes the
            // key, so later parts never see it; a throw from a part's read ends the loop as well.
            if (std::none_of(parts.begin(), parts.end(), [&](ScenarioPart* part) { return part->read(key, item.value()); }))
                throw ScenarioError{"unknown key " + quotedScenarioKey(key)};
        }
    } catch (const ScenarioError& wrong) {
        // Whatever earlier keys the parts already read, apply() is called for none of them.
        return wrong.message;
    }
    // Reached only when every key was taken, so every part applies, including a part that read no
    // key.
    for (ScenarioPart* part : parts) part->apply();
    return std::nullopt;
}

}  // namespace platform
