#include "shell/BRSInvokedUrlCommand.h"

#include "platform/core/Base64.h"

using platform::Json;

namespace {

// Moves the text out of the array, which the command owns.
std::optional<std::string> takeTextAt(Json& array, std::size_t index) {
    if (index < array.size() && array[index].is_string()) return std::move(array[index].get_ref<std::string&>());
    return std::nullopt;
}

bool isOfClass(const Json& value, BRSValueClass valueClass) {
    switch (valueClass) {
    case BRSValueClass::Text: return value.is_string();
    case BRSValueClass::Number: return platform::isNumber(value);
    case BRSValueClass::Array: return value.is_array();
    case BRSValueClass::Dictionary: return value.is_object();
    case BRSValueClass::Data: return value.is_binary();
    }
    return false;
}

}  // namespace

BRSInvokedUrlCommand BRSInvokedUrlCommand::commandFromJson(Json commandArray) {
    return BRSInvokedUrlCommand(std::move(commandArray));
}

BRSInvokedUrlCommand::BRSInvokedUrlCommand(Json commandArray) : arguments_(Json::array()) {
    if (commandArray.is_array()) {
        callbackId_ = takeTextAt(commandArray, 0);
        className_ = takeTextAt(commandArray, 1);
        methodName_ = takeTextAt(commandArray, 2);
        if (commandArray.size() > 3 && commandArray[3].is_array()) arguments_ = std::move(commandArray[3]);
    }
    massageArguments();
}

BRSInvokedUrlCommand::BRSInvokedUrlCommand(Json arguments, std::optional<std::string> callbackId,
                                           std::optional<std::string> className,
                                           std::optional<std::string> methodName)
    : arguments_(arguments.is_array() ? std::move(arguments) : Json::array()),
      callbackId_(std::move(callbackId)),
      className_(std::move(className)),
      methodName_(std::move(methodName)) {
    massageArguments();
}

// Only top-level arguments are decoded; a marker nested deeper stays an object. Data that is not
// text or not valid Base64 gives an empty byte buffer.
void BRSInvokedUrlCommand::massageArguments() {
    for (auto& argument : arguments_) {
        if (!argument.is_object()) continue;
        const auto type = argument.find("BRSType");
        const auto data = argument.find("data");
        if (type == argument.end() || *type != "ArrayBuffer" || data == argument.end()) continue;
        std::optional<platform::Bytes> bytes;
        if (data->is_string()) bytes = platform::base64Decode(data->get_ref<const std::string&>());
        argument = Json::binary(bytes ? std::move(*bytes) : platform::Bytes{});
    }
}

Json BRSInvokedUrlCommand::argumentAtIndex(std::size_t index, Json defaultValue,
                                           std::optional<BRSValueClass> expectedClass) const {
    if (index >= arguments_.size()) return defaultValue;
    const Json& argument = arguments_[index];
    if (argument.is_null()) return defaultValue;
    if (expectedClass && !isOfClass(argument, *expectedClass)) return defaultValue;
    return argument;
}
