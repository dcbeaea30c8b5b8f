/*
 * Builds the results plugins send back to the page: each factory wraps a status and an optional
 * JSON message in a shared BRSPluginResult. Binary data becomes an object tagged "ArrayBuffer"
 * holding base64 text, and multipart results wrap their parts under a "MultiPart" tag.
 * argumentsAsJSON writes the message for the callback, and a process-wide verbose flag is kept in
 * an atomic that a process reset sets back to false.
 */
#include "shell/BRSPluginResult.h"

#include <atomic>

#include "platform/core/Base64.h"
#include "platform/core/Process.h"
#include "shell/BRSCollections.h"

using platform::Json;

namespace {

// Atomic, so a read and a write on different threads do not race.
std::atomic<bool> verbose{false};

Json arrayBufferObject(std::span<const std::uint8_t> bytes) {
    Json object = Json::object();
    object["BRSType"] = "ArrayBuffer";
    object["data"] = platform::base64Encode(bytes);  // moved in: an initializer list would copy it
    return object;
}

}  // namespace

// No status message: argumentsAsJSON writes it as "null".
BRSPluginResult::BRSPluginResult() : BRSPluginResult(BRSCommandStatusNoResult, std::nullopt) {}

BRSPluginResult::BRSPluginResult(BRSCommandStatus status, std::optional<Json> message)
    : status_(status), message_(std::move(message)) {}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatus(BRSCommandStatus status) {
    return std::make_shared<BRSPluginResult>(status, std::nullopt);
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatus status, std::string message) {
    return std::make_shared<BRSPluginResult>(status, Json(std::move(message)));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatus status, Json array) {
    return std::make_shared<BRSPluginResult>(status, std::move(array));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatus status, std::int32_t message) {
    return std::make_shared<BRSPluginResult>(status, Json(message));
}

// The 64-bit signed and unsigned overloads keep their types in the JSON value, so a large unsigned
// count is not turned negative.
BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsNSInteger(BRSCommandStatus status, std::int64_t message) {
    return std::make_shared<BRSPluginResult>(status, Json(message));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsNSUInteger(BRSCommandStatus status,
                                                                          std::uint64_t message) {
    return std::make_shared<BRSPluginResult>(status, Json(message));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsDouble(BRSCommandStatus status, double message) {
    return std::make_shared<BRSPluginResult>(status, Json(message));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsBool(BRSCommandStatus status, bool message) {
    return std::make_shared<BRSPluginResult>(status, Json(message));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatus status, Json dictionary) {
    return std::make_shared<BRSPluginResult>(status, std::move(dictionary));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsArrayBuffer(BRSCommandStatus status,
                                                                           std::span<const std::uint8_t> bytes) {
    return std::make_shared<BRSPluginResult>(status, arrayBufferObject(bytes));
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageAsMultipart(BRSCommandStatus status, Json parts) {
    if (parts.is_array()) {
        for (auto& part : parts) {
            // Each binary element is replaced in place; other elements, and a parts value that is
            // not an array, pass unchanged. For example [binary{1,2}, "x"] becomes
            // [{"BRSType":"ArrayBuffer","data":"AQI="}, "x"].
            if (part.is_binary()) part = arrayBufferObject(part.get_binary());
        }
    }
    return std::make_shared<BRSPluginResult>(
        status, Json{{"BRSType", "MultiPart"}, {"messages", std::move(parts)}});
}

BRSPluginResult::Ptr BRSPluginResult::resultWithStatusMessageToErrorObject(BRSCommandStatus status,
                                                                           std::int32_t errorCode) {
    // The page receives an object holding only the code, e.g. {"code":3} for errorCode 3.
    return std::make_shared<BRSPluginResult>(status, Json{{"code", errorCode}});
}

std::string BRSPluginResult::argumentsAsJSON() const {
    // The message as it would stand inside a one-element array, written without copying it into one.
    auto text = message_ ? brs_JSONStringAsElement(*message_) : std::optional<std::string>("null");
    return text ? std::move(*text) : "null";
}

void BRSPluginResult::setVerbose(bool value) {
    // The static's one-time initialisation registers the reset hook on the first call only, so
    // later calls just store the value.
    static const bool registered = [] {
        platform::registerProcessReset([] { verbose = false; });
        return true;
    }();
    (void)registered;
    verbose = value;
}

bool BRSPluginResult::isVerbose() { return verbose; }
