#pragma once

#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "platform/core/Json.h"

namespace platform {

// A script value as JSON; undefined and values without a JSON form are null. Texts, numbers and
// booleans are read directly; anything else through its JSON text, which the engine writes (a
// value it cannot write, such as one that holds itself, is null) and parseJson reads (a value it
// refuses is null, with a log line).
Json jsonOf(JSCValue* value);

// A value read directly, as its JSON text would read through parseJson; nullopt for a value that
// this reading does not take (see ScriptValues.cpp: anything but plain data, nesting deeper than
// parseJson reads, a value that holds itself, more than 2^20 values or 256 MiB of text in all),
// which must then be read through its JSON text.
std::optional<Json> readScriptValue(JSContextRef context, JSValueRef value);

// A script message's body as JSON: exactly what jsonOf gives for it, without the JSON text where
// readScriptValue takes it.
Json jsonOfScriptMessage(WebKitJavascriptResult* result);

}  // namespace platform
