/*
 * Builds page commands from JSON and gives typed access to their arguments. The arguments array is
 * moved out first, and its top-level ArrayBuffer markers become JSON binary values. It is then
 * stored once behind a shared pointer that every copy of the command shares. The callback id,
 * service and action are moved out of the first three elements. The readers work on that shared
 * array in place and fall back to a default, 0, "" or false when the index is past the end or the
 * value has the wrong kind.
 */
#include "shell/BRSInvokedUrlCommand.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/core/Base64.h"

using platform::Json;

namespace {

// Moves the text out of the array, which the command owns.
std::optional<std::string> takeTextAt(Json& array, std::size_t index) {
    // Moving leaves the element an empty string, which is harmless because the array is a by-value
    // parameter that is discarded after construction.
    if (index < array.size() && array[index].is_string()) return std::move(array[index].get_ref<std::string&>());
    return std::nullopt;
}

// Moves the arguments array out of the command array; an empty array when there is none.
Json takeArguments(Json& commandArray) {
    // Index 3 is the fourth element of [callback, service, action, arguments]; a short array, or a
    // non-array there, gives no arguments rather than an error.
    if (commandArray.is_array() && commandArray.size() > 3 && commandArray[3].is_array())
        return std::move(commandArray[3]);
    return Json::array();
}

// The arguments with their byte buffers decoded, held for every copy of the command to share. Only
// top-level arguments are decoded; a marker nested deeper stays an object. Data that is not text or
// not valid Base64 gives an empty byte buffer.
std::shared_ptr<const Json> massaged(Json arguments) {
    for (auto& argument : arguments) {
        if (!argument.is_object()) continue;
        const auto type = argument.find("BRSType");
        const auto data = argument.find("data");
        if (type == argument.end() || *type != "ArrayBuffer" || data == argument.end()) continue;
        std::optional<platform::Bytes> bytes;
        if (data->is_string()) bytes = platform::base64Decode(data->get_ref<const std::string&>());
        // Both a failed decode (an empty optional) and non-text data become an empty buffer, so
        // once a marker has its type and data key it never stays an object.
        argument = Json::binary(bytes ? std::move(*bytes) : platform::Bytes{});
    }
    return std::make_shared<const Json>(std::move(arguments));
}

// See int64ArgumentAtIndex.
std::int64_t wholeNumber(const Json& value) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isnan(number)) return 0;
        // These bounds are 2^63, the first double past the int64 range, so values at or beyond it
        // saturate instead of overflowing the cast. For example, 1e19 gives the maximum, and -3.7
        // is cut toward zero to -3.
        if (number >= 9.2233720368547758e18) return kMax;
        if (number <= -9.2233720368547758e18) return kMin;
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_string()) return 0;
    std::string_view text = value.get_ref<const std::string&>();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\f' || text.front() == '\v'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    // A negative number may reach 2^63 in magnitude, one more than a positive one, because the
    // int64 minimum is -2^63.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(kMax) + 1 : static_cast<std::uint64_t>(kMax);
    for (char c : text) {
        // Parsing stops at the first non-digit, so "  -12abc" yields magnitude 12 and returns -12,
        // and text with no leading digits gives 0.
        if (c < '0' || c > '9') break;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The test magnitude*10+digit > limit is rearranged so it cannot overflow uint64. Once the
        // limit is reached every later digit keeps it there, so twenty nines saturate to the
        // maximum.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Negating 2^63 as an int64 would overflow, so that magnitude maps straight to the minimum.
    if (negative) return magnitude == static_cast<std::uint64_t>(kMax) + 1 ? kMin : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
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

// arguments_ is declared first, so it is initialised before the body runs; takeArguments moves
// only element 3, leaving elements 0 to 2 intact for the body.
BRSInvokedUrlCommand::BRSInvokedUrlCommand(Json commandArray) : arguments_(massaged(takeArguments(commandArray))) {
    if (commandArray.is_array()) {
        callbackId_ = takeTextAt(commandArray, 0);
        className_ = takeTextAt(commandArray, 1);
        methodName_ = takeTextAt(commandArray, 2);
    }
}

BRSInvokedUrlCommand::BRSInvokedUrlCommand(Json arguments, std::optional<std::string> callbackId,
                                           std::optional<std::string> className,
                                           std::optional<std::string> methodName)
    : arguments_(massaged(arguments.is_array() ? std::move(arguments) : Json::array())),
      callbackId_(std::move(callbackId)),
      className_(std::move(className)),
      methodName_(std::move(methodName)) {}

Json BRSInvokedUrlCommand::argumentAtIndex(std::size_t index, Json defaultValue,
                                           std::optional<BRSValueClass> expectedClass) const {
    if (index >= arguments().size()) return defaultValue;
    const Json& argument = arguments()[index];
    if (argument.is_null()) return defaultValue;
    if (expectedClass && !isOfClass(argument, *expectedClass)) return defaultValue;
    return argument;
}

std::int64_t BRSInvokedUrlCommand::int64ArgumentAtIndex(std::size_t index) const {
    return index < arguments().size() ? wholeNumber(arguments()[index]) : 0;
}

std::int32_t BRSInvokedUrlCommand::int32ArgumentAtIndex(std::size_t index) const {
    // Reads through the 64-bit path and then clamps, so 3000000000 gives 2147483647 instead of
    // wrapping.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(int64ArgumentAtIndex(index),
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::string BRSInvokedUrlCommand::textArgumentAtIndex(std::size_t index) const {
    if (index >= arguments().size() || !arguments()[index].is_string()) return "";
    return arguments()[index].get<std::string>();
}

bool BRSInvokedUrlCommand::flagArgumentAtIndex(std::size_t index) const {
    return index < arguments().size() && arguments()[index].is_string() &&
           arguments()[index].get_ref<const std::string&>() == "true";
}
