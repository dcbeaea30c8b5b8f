#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A compiled regular expression with the platform's syntax (ICU). Texts are UTF-8; matching runs
// over the UTF-8 text directly, so group texts are slices of the subject. A compiled Regex is
// immutable and may be used from several threads at once; copies share the compiled pattern.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
    };

    // The groups of one match: group(0) is the whole match. A group that took no part in the
    // match is nullopt, which is not the same as a group that matched empty text.
    class Match {
    public:
        std::size_t groupCount() const { return groups_.empty() ? 0 : groups_.size() - 1; }  // without group 0
        const std::optional<std::string>& group(std::size_t index) const;

    private:
        friend class Regex;
        std::vector<std::optional<std::string>> groups_;
    };

    // nullopt when the pattern does not compile.
    [[nodiscard]] static std::optional<Regex> compile(std::string_view pattern, Options options);
    [[nodiscard]] static std::optional<Regex> compile(std::string_view pattern) { return compile(pattern, Options{}); }

    // Writes text as a pattern that matches it literally. "/" is written as "\/".
    static std::string escape(std::string_view text);

    // A match that begins at the start of text (it need not reach the end).
    std::optional<Match> matchAtStart(std::string_view text) const;
    bool matchesAtStart(std::string_view text) const;

    // The leftmost match anywhere in text.
    std::optional<Match> firstMatch(std::string_view text) const;

    const std::string& pattern() const { return source_; }

private:
    struct Compiled;  // the ICU pattern
    Regex(std::shared_ptr<const Compiled> compiled, std::string source);

    enum class Mode { AtStart, Anywhere };
    std::optional<Match> run(std::string_view text, Mode mode, bool wantGroups) const;

    std::shared_ptr<const Compiled> compiled_;
    std::string source_;
};

}  // namespace platform
