/*
 * Compiles patterns with ICU and matches them over UTF-8 text without converting it. Each Regex
 * shares one Compiled object that holds the read-only pattern and a small pool of idle matchers.
 * Every match goes through run: it wraps the subject in a Utf8Text and borrows a matcher with
 * take. It then matches at the start or anywhere, copies each group's byte range into a Match, and
 * hands the matcher back through a scope guard that calls give.
 */
#include "platform/core/Regex.h"

#include <mutex>
#include <vector>

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace platform {
namespace {

// A UTF-8 view of text for ICU; closed when it goes out of scope. Native indexes are byte offsets.
class Utf8Text {
public:
    // ok_ stays false when ICU cannot open the text, and run checks ok() before any matcher is
    // borrowed.
    explicit Utf8Text(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU wants a non-null pointer even for empty text.
        utext_openUTF8(&text_, text.empty() ? "" : text.data(), static_cast<int64_t>(text.size()), &status);
        ok_ = U_SUCCESS(status);
    }
    // Copying is deleted so the embedded UText is closed exactly once, by its one owner.
    ~Utf8Text() { utext_close(&text_); }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    UText* get() { return &text_; }
    bool ok() const { return ok_; }

private:
    // Starting from UTEXT_INITIALIZER lets utext_openUTF8 fill this member in place instead of
    // allocating a UText of its own.
    UText text_ = UTEXT_INITIALIZER;
    bool ok_ = false;
};

}  // namespace

// Making a matcher costs far more than a match, so idle matchers are kept for reuse. A matcher
// is used by one call at a time; the pattern itself is shared read-only.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
    mutable std::mutex mutex;
    mutable std::vector<std::unique_ptr<icu::RegexMatcher>> idle;  // guarded by mutex

    // Reuses the most recently returned matcher when one is idle. Otherwise it builds a new one
    // after the lock is released, so a slow build does not block other callers. It returns nullptr
    // when ICU fails to build one.
    std::unique_ptr<icu::RegexMatcher> take() const {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                auto matcher = std::move(idle.back());
                idle.pop_back();
                return matcher;
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
        return U_SUCCESS(status) ? std::move(matcher) : nullptr;
    }

    // The pool keeps at most kMaxIdle matchers; a matcher given back beyond that is destroyed when
    // the parameter goes out of scope.
    void give(std::unique_ptr<icu::RegexMatcher> matcher) const {
        std::lock_guard lock(mutex);
        if (idle.size() < kMaxIdle) idle.push_back(std::move(matcher));
    }

    static constexpr std::size_t kMaxIdle = 8;
};

// An index past the last group returns a reference to one static nullopt, so asking for a group
// that does not exist reads the same as asking for a group that took no part.
const std::optional<std::string>& Regex::Match::group(std::size_t index) const {
    static const std::optional<std::string> absent;
    return index < groups_.size() ? groups_[index] : absent;
}

Regex::Regex(std::shared_ptr<const Compiled> compiled, std::string source)
    : compiled_(std::move(compiled)), source_(std::move(source)) {}

// Parse error details are dropped; the caller only sees nullopt. The UTF-8 source is kept as given
// so that pattern() returns it unchanged.
std::optional<Regex> Regex::compile(std::string_view pattern, Options options) {
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    uint32_t flags = options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) return std::nullopt;
    auto shared = std::make_shared<Compiled>();
    shared->pattern = std::move(compiled);
    return Regex(std::move(shared), std::string(pattern));
}

// Puts a backslash before each character found in special, e.g. "a.b/c" becomes "a\.b\/c"; other
// characters are copied as they are.
std::string Regex::escape(std::string_view text) {
    static constexpr std::string_view special = "\\*?+[](){}^$|./";
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::optional<Regex::Match> Regex::matchAtStart(std::string_view text) const {
    return run(text, Mode::AtStart, true);
}

// Passing false skips copying group texts; the returned Match is empty and only its presence
// counts.
bool Regex::matchesAtStart(std::string_view text) const {
    return run(text, Mode::AtStart, false).has_value();
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    return run(text, Mode::Anywhere, true);
}

std::optional<Regex::Match> Regex::run(std::string_view text, Mode mode, bool wantGroups) const {
    Utf8Text subject(text);
    if (!subject.ok()) return std::nullopt;
    auto matcher = compiled_->take();
    if (!matcher) return std::nullopt;
    // Hands the matcher back however this call ends; the next user resets its input first.
    struct Return {
        const Compiled& compiled;
        std::unique_ptr<icu::RegexMatcher>& matcher;
        ~Return() { compiled.give(std::move(matcher)); }
    } giveBack{*compiled_, matcher};

    UErrorCode status = U_ZERO_ERROR;
    matcher->reset(subject.get());
    // lookingAt anchors the match at the first byte but lets it end anywhere; find looks for the
    // leftmost match.
    bool found = mode == Mode::AtStart ? matcher->lookingAt(status) : matcher->find(status);
    if (U_FAILURE(status) || !found) return std::nullopt;

    Match match;
    if (!wantGroups) return match;  // the caller asks only whether there is a match
    // groupCount leaves out group 0, so the loop runs count + 1 times and groups_[0] is the whole
    // match.
    int32_t count = matcher->groupCount();
    match.groups_.reserve(static_cast<std::size_t>(count) + 1);
    for (int32_t i = 0; i <= count; ++i) {
        // Native indexes of a UTF-8 UText are byte offsets, so start and end slice the original
        // string_view directly. A group that took no part reports -1, e.g. group 1 of "(a)|(b)"
        // matched on "b", and becomes nullopt.
        int64_t start = matcher->start64(i, status);
        int64_t end = matcher->end64(i, status);
        if (U_FAILURE(status) || start < 0 || end < start) {
            match.groups_.emplace_back(std::nullopt);
            // ICU calls do nothing while status holds a failure, so status is cleared here to let
            // the later groups still be read.
            status = U_ZERO_ERROR;
            continue;
        }
        match.groups_.emplace_back(std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
    }
    return match;
}

}  // namespace platform
