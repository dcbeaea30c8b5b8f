#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"

// The kinds of argument value that typed argument access can ask for. A JSON null argument always
// gives the default, so there is no class for null.
enum class BRSValueClass {
    Text,        // a JSON string
    Number,      // a JSON number or boolean (booleans are numbers on this platform)
    Array,       // a JSON array
    Dictionary,  // a JSON object
    Data,        // a byte buffer (decoded from an "ArrayBuffer" argument)
};

// One command of the page: the callback waiting for the answer, the service and action meant, and
// the arguments. Byte buffers that the page sent as {"BRSType": "ArrayBuffer", "data": Base64}
// at the top level of the arguments are decoded into byte buffers (JSON binary values) when the
// command is made. Read-only after creation.
class BRSInvokedUrlCommand {
public:
    // From a command array [callback id or null, service, action, [arguments...]]. Elements that
    // are missing or not text count as absent; a fourth element that is not an array counts as no
    // arguments. Takes the array by value so a caller can move a large one in.
    static BRSInvokedUrlCommand commandFromJson(platform::Json commandArray);

    explicit BRSInvokedUrlCommand(platform::Json commandArray);
    BRSInvokedUrlCommand(platform::Json arguments, std::optional<std::string> callbackId,
                         std::optional<std::string> className, std::optional<std::string> methodName);
    BRSInvokedUrlCommand(const BRSInvokedUrlCommand&) = default;
    BRSInvokedUrlCommand& operator=(const BRSInvokedUrlCommand&) = default;

    // The argument at index, or the default when the index is past the end, the argument is JSON
    // null, or a class is given and the argument is not of it. Returns a copy: read arguments()
    // directly to use a large byte buffer without copying it.
    platform::Json argumentAtIndex(std::size_t index, platform::Json defaultValue = nullptr,
                                   std::optional<BRSValueClass> expectedClass = std::nullopt) const;

    // Typed readers: each reads the argument in place; past the end counts as null.
    // A whole number: a number (booleans give 1 and 0, fractions are cut toward zero, NaN gives 0),
    // or a text that begins with one after leading blanks (a sign, then digits); anything else is 0.
    // Values beyond the range saturate.
    std::int64_t int64ArgumentAtIndex(std::size_t index) const;
    // The same, clamped to the 32-bit range.
    std::int32_t int32ArgumentAtIndex(std::size_t index) const;
    // The argument when it is a JSON string, otherwise "".
    std::string textArgumentAtIndex(std::size_t index) const;
    // Whether the argument is exactly the text "true".
    bool flagArgumentAtIndex(std::size_t index) const;

    const platform::Json& arguments() const { return *arguments_; }  // always an array
    const std::optional<std::string>& callbackId() const { return callbackId_; }
    const std::optional<std::string>& className() const { return className_; }
    const std::optional<std::string>& methodName() const { return methodName_; }

private:
    // Shared by the command's copies, so that taking a command to background work copies none of
    // its byte buffers. Never null: copying is cheap, so a command has no moves that would empty it.
    std::shared_ptr<const platform::Json> arguments_;
    std::optional<std::string> callbackId_;
    std::optional<std::string> className_;
    std::optional<std::string> methodName_;
};
