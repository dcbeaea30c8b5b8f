#include "platform/web-gtk/ScriptValues.h"

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

// Bounds of a message's direct reading. A message past them is read through its JSON text, as
// every message was before: they keep the direct reading from ever doing more than that would.
constexpr std::size_t kMaxDirectValues = std::size_t{1} << 20;
constexpr std::size_t kMaxDirectTextBytes = std::size_t{256} << 20;

// A number as its JSON text reads back through parseJson. The engine writes a finite number as the
// fewest significant digits that read back as it (the closest such when there are several), whole
// up to 1e21 and in exponent form from there; NaN and the infinities have no JSON form (null), and
// -0 is written "0". parseJson reads a text without a point or an exponent as an integer when it
// fits (unsigned when it has no sign), and as a double otherwise. Below 2^53 those digits are the
// whole number itself; from there on they are the number's shortest digits padded with zeros,
// which need not be the number (2^62 is written 4611686018427388000).
Json numberAsJsonTextReadsIt(double number) {
    if (!std::isfinite(number)) return nullptr;
    const double magnitude = std::fabs(number);
    if (number != std::trunc(number) || magnitude >= 1e21) return number;
    if (magnitude < 9007199254740992.0) {
        if (number < 0) return static_cast<std::int64_t>(number);
        return static_cast<std::uint64_t>(magnitude);  // -0 too
    }
    // The shortest digits that read back as the number, the closest of them to it when several,
    // as "d.ddde+XX" (XX from 15 to 20): the whole number they stand for, where it fits.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    const char* exponentAt = std::find(text, written.ptr, 'e');
    std::uint64_t whole = 0;
    int placesAfterPoint = 0;
    for (const char* c = text; c != exponentAt; ++c) {
        if (*c == '.') continue;
        whole = whole * 10 + static_cast<std::uint64_t>(*c - '0');
        if (c > text + 1) ++placesAfterPoint;
    }
    int exponent = 0;
    std::from_chars(exponentAt + 2, written.ptr, exponent);  // after "e+"
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (int zeros = exponent - placesAfterPoint; zeros > 0; --zeros) {
        if (whole > kMax / 10) return number;  // past the reader's integers: a double
        whole *= 10;
    }
    if (number > 0) return whole;
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (whole > kMinMagnitude) return number;
    return whole == kMinMagnitude ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(whole);
}

// The UTF-16 length of valid UTF-8 text: every byte but continuation bytes, and one more for each
// four-byte sequence. Plain byte arithmetic, so the loop becomes vector instructions.
std::size_t utf16Units(const std::string& text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
    }
    return units;
}

struct StringRelease {
    void operator()(JSStringRef string) const { JSStringRelease(string); }
};
using OwnedString = std::unique_ptr<OpaqueJSString, StringRelease>;

// Reads a value through the engine's value API, giving exactly what its JSON text would give
// through parseJson, or nullopt where it cannot be sure of giving the same or would go past its
// bounds. It reads arrays (holes and undefined as null), plain objects (undefined members left
// out), texts, numbers, booleans and null; anything else (a date, a map, a boxed value, a big
// integer, a text with a lone surrogate, a value that holds itself) gives nullopt.
class MessageReader {
public:
    explicit MessageReader(JSContextRef context) : context_(context) {}

    std::optional<Json> read(JSValueRef value) { return valueAt(value, 0); }

private:
    std::optional<Json> valueAt(JSValueRef value, int depth) {
        if (++values_ > kMaxDirectValues) return std::nullopt;
        switch (JSValueGetType(context_, value)) {
        case kJSTypeUndefined:
        case kJSTypeNull: return Json(nullptr);
        case kJSTypeBoolean: return Json(JSValueToBoolean(context_, value));
        case kJSTypeNumber: return numberAsJsonTextReadsIt(JSValueToNumber(context_, value, nullptr));
        case kJSTypeString: {
            OwnedString string(JSValueToStringCopy(context_, value, nullptr));
            auto converted = string ? utf8(string.get()) : std::nullopt;
            if (!converted) return std::nullopt;
            return Json(std::move(*converted));
        }
        case kJSTypeObject: return objectAt(value, depth);
        default: return std::nullopt;  // a symbol or a big integer
        }
    }

    // As deep as parseJson reads; a value that holds itself stops here (its JSON text is refused
    // too), one that holds another value twice is read twice, as its JSON text writes it.
    std::optional<Json> objectAt(JSValueRef value, int depth) {
        if (depth >= kMaxNestingDepth) return std::nullopt;
        JSObjectRef object = JSValueToObject(context_, value, nullptr);
        if (!object || !onPath_.insert(object).second) return std::nullopt;
        std::optional<Json> json;
        if (JSValueIsArray(context_, value))
            json = array(object, depth);
        else if (JSObjectGetPrototype(context_, object) == objectPrototype())
            json = plainObject(object, depth);
        onPath_.erase(object);
        return json;
    }

    std::optional<Json> array(JSObjectRef object, int depth) {
        static const OwnedString kLength(JSStringCreateWithUTF8CString("length"));
        JSValueRef lengthValue = JSObjectGetProperty(context_, object, kLength.get(), nullptr);
        const double length = lengthValue ? JSValueToNumber(context_, lengthValue, nullptr) : -1;
        // The length is the page's to choose (a sparse array holds none of its elements): checked
        // against the bound before anything is set aside for it.
        if (!(length >= 0 && length <= static_cast<double>(kMaxDirectValues - values_))) return std::nullopt;
        const auto count = static_cast<unsigned>(length);
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        elements.reserve(count);
        for (unsigned index = 0; index < count; ++index) {
            JSValueRef element = JSObjectGetPropertyAtIndex(context_, object, index, nullptr);
            if (!element) return std::nullopt;
            auto json = valueAt(element, depth + 1);
            if (!json) return std::nullopt;
            elements.push_back(std::move(*json));
        }
        return array;
    }

    std::optional<Json> plainObject(JSObjectRef object, int depth) {
        JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context_, object);
        const std::size_t count = JSPropertyNameArrayGetCount(names);
        Json result = Json::object();
        bool complete = true;
        for (std::size_t i = 0; complete && i < count; ++i) {
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
            JSValueRef member = JSObjectGetProperty(context_, object, name, nullptr);
            auto key = utf8(name);
            if (!member || !key) {
                complete = false;
            } else if (!JSValueIsUndefined(context_, member)) {
                auto json = valueAt(member, depth + 1);
                if (json)
                    result[std::move(*key)] = std::move(*json);
                else
                    complete = false;
            }
        }
        JSPropertyNameArrayRelease(names);
        if (!complete) return std::nullopt;
        return result;
    }

    // The text in UTF-8; nullopt past the bound of all texts, or when the engine's conversion
    // stopped early, at a lone surrogate (which the JSON text writes as an escape that parseJson
    // reads as U+FFFD).
    std::optional<std::string> utf8(JSStringRef string) {
        const std::size_t units = JSStringGetLength(string);
        // A UTF-16 unit takes one UTF-8 byte at least.
        if (units > kMaxDirectTextBytes - textBytes_) return std::nullopt;
        const std::size_t room = JSStringGetMaximumUTF8CStringSize(string);
        // Short texts (most of them) are converted on the stack, not cleared first.
        char small[256];
        if (room > sizeof small) {
            // A long text (a file as Base64) is mostly ASCII, one byte a unit: written straight
            // into its place. The engine stops where the room ends, so the whole text fits only if
            // every unit took one byte; any other text goes the general way below.
            std::string text(units + 1, '\0');
            if (JSStringGetUTF8CString(string, text.data(), text.size()) == text.size()) {
                text.pop_back();
                textBytes_ += units;
                return text;
            }
        }
        std::unique_ptr<char[]> large(room > sizeof small ? new char[room] : nullptr);
        char* buffer = large ? large.get() : small;
        const std::size_t written = JSStringGetUTF8CString(string, buffer, room);
        if (written == 0) return std::nullopt;
        std::string text(buffer, written - 1);
        if (utf16Units(text) != units || text.size() > kMaxDirectTextBytes - textBytes_) return std::nullopt;
        textBytes_ += text.size();
        return text;
    }

    JSValueRef objectPrototype() {
        if (!objectPrototype_) {
            OwnedString objectName(JSStringCreateWithUTF8CString("Object"));
            OwnedString prototypeName(JSStringCreateWithUTF8CString("prototype"));
            JSValueRef constructor =
                JSObjectGetProperty(context_, JSContextGetGlobalObject(context_), objectName.get(), nullptr);
            JSObjectRef object = constructor ? JSValueToObject(context_, constructor, nullptr) : nullptr;
            objectPrototype_ = object ? JSObjectGetProperty(context_, object, prototypeName.get(), nullptr) : nullptr;
        }
        return objectPrototype_;
    }

    JSContextRef context_;
    JSValueRef objectPrototype_ = nullptr;
    std::unordered_set<JSObjectRef> onPath_;
    std::size_t values_ = 0;
    std::size_t textBytes_ = 0;
};

}  // namespace

Json jsonOf(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return nullptr;
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        Json json = text ? Json(std::string(text)) : Json(nullptr);
        g_free(text);
        return json;
    }
    if (jsc_value_is_boolean(value)) return static_cast<bool>(jsc_value_to_boolean(value));
    if (jsc_value_is_number(value)) {
        return numberAsJsonTextReadsIt(jsc_value_to_double(value));
    }
    char* text = jsc_value_to_json(value, 0);
    if (!text) return nullptr;
    std::string error;
    auto json = parseJson(text, &error);
    g_free(text);
    if (!json) log(format("Script value not read: %@", error));
    return json ? std::move(*json) : Json(nullptr);
}

std::optional<Json> readScriptValue(JSContextRef context, JSValueRef value) {
    return MessageReader(context).read(value);
}

// Containers are read directly: a message may carry megabytes of text (a file as Base64), which its
// JSON text would copy twice more (written by the engine, then read). Messages arrive as structured
// clones in a context of the engine's own, so their objects hold plain data properties and no page
// code runs while they are read. Anything else, and any container that the direct reading gives
// up on, goes through jsonOf as before.
Json jsonOfScriptMessage(WebKitJavascriptResult* result) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the engine's value API has no direct reading of its own
    JSGlobalContextRef context = webkit_javascript_result_get_global_context(result);
    JSValueRef value = webkit_javascript_result_get_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context && value && JSValueIsObject(context, value)) {
        if (auto json = readScriptValue(context, value)) return std::move(*json);
    }
    return jsonOf(webkit_javascript_result_get_js_value(result));
}

}  // namespace platform
