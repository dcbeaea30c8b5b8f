#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/core/Json.h"

// Status of a command's answer; only the number travels to the page.
enum BRSCommandStatus : std::int32_t {
    BRSCommandStatusNoResult = 0,
    BRSCommandStatusOK = 1,
    BRSCommandStatusClassNotFound = 2,
    BRSCommandStatusIllegalAccess = 3,
    BRSCommandStatusInstantiationError = 4,
    BRSCommandStatusMalformedUrl = 5,
    BRSCommandStatusIOError = 6,
    BRSCommandStatusInvalidAction = 7,
    BRSCommandStatusJSONError = 8,
    BRSCommandStatusError = 9,
};

// A plugin's answer to one command: a status, a message and whether the page's callback stays
// registered for more answers. Build one with a factory, hand it to the command delegate and do
// not change it afterwards. Byte buffers reach the page only through the two typed-value messages
// (messageAsArrayBuffer, messageAsMultipart).
class BRSPluginResult {
public:
    using Ptr = std::shared_ptr<BRSPluginResult>;

    BRSPluginResult();  // status NoResult, no message
    BRSPluginResult(BRSCommandStatus status, std::optional<platform::Json> message);

    static Ptr resultWithStatus(BRSCommandStatus status);
    static Ptr resultWithStatusMessageAsString(BRSCommandStatus status, std::string message);
    static Ptr resultWithStatusMessageAsArray(BRSCommandStatus status, platform::Json array);
    static Ptr resultWithStatusMessageAsInt(BRSCommandStatus status, std::int32_t message);
    static Ptr resultWithStatusMessageAsNSInteger(BRSCommandStatus status, std::int64_t message);
    static Ptr resultWithStatusMessageAsNSUInteger(BRSCommandStatus status, std::uint64_t message);
    static Ptr resultWithStatusMessageAsDouble(BRSCommandStatus status, double message);
    static Ptr resultWithStatusMessageAsBool(BRSCommandStatus status, bool message);
    static Ptr resultWithStatusMessageAsDictionary(BRSCommandStatus status, platform::Json dictionary);
    // {"BRSType": "ArrayBuffer", "data": Base64 of the bytes}
    static Ptr resultWithStatusMessageAsArrayBuffer(BRSCommandStatus status, std::span<const std::uint8_t> bytes);
    // {"BRSType": "MultiPart", "messages": parts}, each byte-buffer part (JSON binary) written as
    // its byte-buffer object and every other part unchanged.
    static Ptr resultWithStatusMessageAsMultipart(BRSCommandStatus status, platform::Json parts);
    // {"code": errorCode}
    static Ptr resultWithStatusMessageToErrorObject(BRSCommandStatus status, std::int32_t errorCode);

    std::int32_t status() const { return status_; }
    const std::optional<platform::Json>& message() const { return message_; }

    bool keepCallback() const { return keepCallback_; }
    void setKeepCallback(bool keep) { keepCallback_ = keep; }
    void setKeepCallbackAsBool(bool keep) { setKeepCallback(keep); }

    // Kept alive as long as the result; never sent.
    const std::shared_ptr<void>& associatedObject() const { return associatedObject_; }
    void setAssociatedObject(std::shared_ptr<void> object) { associatedObject_ = std::move(object); }

    // The message alone as compact JSON text ("null" without a message), ready to be pasted into
    // the answer script. A message that JSON cannot hold logs "NSArray JSONString error: %@" and
    // is sent as null.
    std::string argumentsAsJSON() const;

    // Class-wide verbose flag, off at start; nothing in the shell reads it.
    static void setVerbose(bool verbose);
    static bool isVerbose();

private:
    std::int32_t status_;
    std::optional<platform::Json> message_;
    bool keepCallback_ = false;
    std::shared_ptr<void> associatedObject_;
};
