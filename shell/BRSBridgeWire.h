#pragma once

#include <string>
#include <string_view>

// The bridge's texts on the wire between the shell and the page script (app/www/brisel.js): the one
// place that spells them. The shell and the tests' model of the page both use these; the tests check
// them against tests/fixtures/bridge-contract.json, which the page script's tests read too.
namespace BRSBridgeWire {

// Asks the page for the commands it has queued; evaluates to their JSON text.
inline constexpr std::string_view kFetchScript = "brisel.require('brisel/exec').nativeFetchMessages()";
// An answer: kAnswerPrefix + "<callback id>',<status>,<message JSON>,<keep>, 0)".
inline constexpr std::string_view kAnswerPrefix = "brisel.require('brisel/exec').nativeCallback('";
// Answers travelling together: their scripts, each followed by ';', between these two.
inline constexpr std::string_view kAnswerBatchPrefix = "brisel.require('brisel/exec').nativeCallbacks(function(){";
inline constexpr std::string_view kAnswerBatchSuffix = "})";
// Script the shell runs in the page: wrapped so that it also returns the commands queued meanwhile.
inline constexpr std::string_view kWrapperPrefix = "try{brisel.require('brisel/exec').nativeEvalAndFetch(function(){";
inline constexpr std::string_view kWrapperSuffix = "})}catch(e){console.log('exception nativeEvalAndFetch : '+e);};";
// A document event: kEventPrefix + "<name>'" + optional arguments + ");".
inline constexpr std::string_view kEventPrefix = "brisel.fireDocumentEvent('";
// The older web view: the page navigates to this scheme when it has queued commands.
inline constexpr std::string_view kCommandScheme = "vek";
// The newer web view: the script message handler the page posts each command to.
inline constexpr std::string_view kMessageHandlerName = "brisel";

// The script that fires the document event `name`; `arguments` follow the name as they are
// (", null, true", or nothing).
inline std::string documentEventScript(std::string_view name, std::string_view arguments = {}) {
    std::string script(kEventPrefix);
    script.append(name).append("'").append(arguments).append(");");
    return script;
}

}  // namespace BRSBridgeWire
