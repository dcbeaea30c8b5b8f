// The command-batch path from page text to answer text: batch parse, commands, typed arguments,
// byte-buffer markers, and the answers a plugin builds from those arguments.
#include "fuzz/FuzzSupport.h"
#include "shell/BRSCollections.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSPluginResult.h"

namespace {

constexpr BRSValueClass kClasses[] = {BRSValueClass::Text, BRSValueClass::Number, BRSValueClass::Array,
                                      BRSValueClass::Dictionary, BRSValueClass::Data};

// Every answer text is JSON the page can read back (null when the message could not be written).
void answer(const BRSPluginResult::Ptr& result) {
    const std::string text = result->argumentsAsJSON();
    fuzz::require(platform::parseJson(text).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    auto batch = brs_JSONObject(fuzz::text(data, size));
    if (!batch || !batch->is_array()) return 0;
    for (auto& element : *batch) {
        auto command = BRSInvokedUrlCommand::commandFromJson(std::move(element));
        const auto& arguments = command.arguments();
        fuzz::require(arguments.is_array());
        for (std::size_t i = 0; i <= arguments.size(); ++i) {
            for (auto valueClass : kClasses) {
                auto value = command.argumentAtIndex(i, nullptr, valueClass);
                if (valueClass == BRSValueClass::Data && !value.is_null()) {
                    answer(BRSPluginResult::resultWithStatusMessageAsArrayBuffer(BRSCommandStatusOK, value.get_binary()));
                }
            }
        }
        answer(BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatusOK, arguments));
        answer(BRSPluginResult::resultWithStatusMessageAsMultipart(BRSCommandStatusOK, arguments));
        if (command.callbackId()) {
            answer(BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusError, *command.callbackId()));
        }
    }
    return 0;
}
