#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

// Reading the scenario of the simulated services: a JSON object whose top-level keys each belong to
// one service. Each service reads its own keys into a ScenarioPart of its layer, which then sets the
// service's stand-in; applyScenario applies the whole scenario or none of it.

namespace platform {

// A key's value failed its check: the message names the key by its path ("units.b.fill").
struct ScenarioError {
    std::string message;
};

// A key path as the messages show it: quoted, its control characters escaped.
std::string quotedScenarioKey(const std::string& path);

// Runs `read` for each key of `object` (at `path`, empty for the top), refusing one that is not in
// `known`. Throws ScenarioError, as the value readers below do.
void forEachScenarioKey(const Json& object, const std::string& path, std::initializer_list<std::string_view> known,
                        const std::function<void(const std::string& key, const Json& value, const std::string& keyPath)>& read);
bool scenarioBoolean(const Json& value, const std::string& path);
std::string scenarioText(const Json& value, const std::string& path);
std::optional<std::string> scenarioTextOrNull(const Json& value, const std::string& path);
std::chrono::milliseconds scenarioMilliseconds(const Json& value, const std::string& path);  // 0 to one day

// One service's part of a scenario.
class ScenarioPart {
public:
    virtual ~ScenarioPart() = default;
    // Reads the value of a top-level key; false when the key is not this part's. Throws
    // ScenarioError when the value is wrong.
    virtual bool read(const std::string& key, const Json& value) = 0;
    // Sets the service's stand-in to what was read.
    virtual void apply() = 0;
};

// Reads each key of the object `root`, in order, into the first part that takes it; when every key
// was read, applies the parts in the order given and returns nullopt. Otherwise nothing is applied
// and the message names the first key that is unknown or wrong.
[[nodiscard]] std::optional<std::string> applyScenario(const Json& root, std::initializer_list<ScenarioPart*> parts);

}  // namespace platform
