#include "shell/BRSLogger.h"

#include <optional>
#include <string>

#include "platform/core/Format.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "shell/BRSInvokedUrlCommand.h"

namespace {

// How a value of the page prints as an object: texts as they are (control characters escaped, so
// the whole text stays on its line), booleans as 1 and 0, other values in their JSON form; a
// missing or null one is absent.
std::optional<std::string> describe(const platform::Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return platform::escapeControlCharacters(value.get_ref<const std::string&>());
    if (value.is_boolean()) return std::string(value.get<bool>() ? "1" : "0");
    return value.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
}

}  // namespace

const BRSPlugin::ActionTable& BRSLogger::actionTable() const {
    static const ActionTable table{action("logLevel", &BRSLogger::logLevel)};
    return table;
}

void BRSLogger::logLevel(const BRSInvokedUrlCommand& command) {
    // Read in place: a console line is sent every frame by some games.
    static const platform::Json kNull;
    const auto& arguments = command.arguments();
    const platform::Json& levelArgument = arguments.size() > 0 ? arguments[0] : kNull;
    const platform::Json& messageArgument = arguments.size() > 1 ? arguments[1] : kNull;
    const auto message = describe(messageArgument);
    // The page's texts are arguments of fixed formats, never formats themselves.
    if (levelArgument.is_string() && levelArgument.get_ref<const std::string&>() == "LOG") {
        platform::log(platform::format("%@", message));
    } else {
        platform::log(platform::format("%@: %@", describe(levelArgument), message));
    }
}
