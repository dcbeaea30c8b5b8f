#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/Json.h"

// Helpers the bridge adds to the platform's arrays and texts, as free functions.

// Queue operations; the first element is the head. They take a JSON array (any other JSON value
// counts as an empty queue that takes nothing) or a standard sequence such as std::deque, which removes its head in
// constant time where a JSON array moves every element.
template <typename Sequence>
std::optional<typename Sequence::value_type> brs_queueHead(const Sequence& queue) {
    if constexpr (std::is_same_v<Sequence, platform::Json>) {
        if (!queue.is_array()) return std::nullopt;
    }
    if (queue.empty()) return std::nullopt;
    return queue.front();
}

template <typename Sequence>
std::optional<typename Sequence::value_type> brs_dequeue(Sequence& queue) {
    if constexpr (std::is_same_v<Sequence, platform::Json>) {
        if (!queue.is_array()) return std::nullopt;
    }
    if (queue.empty()) return std::nullopt;
    auto head = std::move(queue.front());
    queue.erase(queue.begin());
    return head;
}

// Removes the first element, exactly like brs_dequeue (not the last one).
template <typename Sequence>
std::optional<typename Sequence::value_type> brs_pop(Sequence& queue) {
    return brs_dequeue(queue);
}

// Appends at the end; a JSON value that is not an array is left as it is.
template <typename Sequence>
void brs_enqueue(Sequence& queue, typename Sequence::value_type value) {
    if constexpr (std::is_same_v<Sequence, platform::Json>) {
        if (!queue.is_array()) return;
    }
    queue.push_back(std::move(value));
}

// JSON text of an array (compact, U+2028 and U+2029 escaped so it can go into a script) or of an
// object (pretty-printed). Values JSON cannot hold (byte buffers, non-finite numbers, invalid
// UTF-8, a top level that is neither array nor object) log "NSArray JSONString error: %@" (for
// an object "NSDictionary JSONString error: %@") and give nullopt.
std::optional<std::string> brs_JSONString(const platform::Json& value);

// The text that one value has as an element of an array written by brs_JSONString (so a bare
// text or number too), without wrapping it in an array first; failures as for an array.
std::optional<std::string> brs_JSONStringAsElement(const platform::Json& value);

// Parses JSON text whose top level is an array or an object. Otherwise logs
// "NSString JSONObject error: %@, Malformed Data: %@" with the whole text and gives nullopt.
std::optional<platform::Json> brs_JSONObject(std::string_view text);

// Parses JSON text that may also be a bare value (number, text, true, false, null). Otherwise
// logs "NSString JSONObject error: %@" and gives nullopt.
std::optional<platform::Json> brs_JSONFragment(std::string_view text);

// Deepest nesting of arrays and objects that the readers accept; deeper text is an error, so no
// parsed value can exhaust the stack of the code that copies or writes it. Escaped lone UTF-16
// surrogates read as U+FFFD.
inline constexpr int kBRSMaxJSONDepth = platform::kMaxNestingDepth;
