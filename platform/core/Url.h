#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A set of bytes (one bit per byte value) used to decide what percent-encoding leaves alone.
class CharacterSet {
public:
    constexpr CharacterSet() = default;
    // The set of the given ASCII characters.
    constexpr explicit CharacterSet(std::string_view members) {
        for (char c : members) add(static_cast<unsigned char>(c));
    }

    constexpr bool contains(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1u; }
    constexpr void add(unsigned char c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }
    constexpr CharacterSet operator|(const CharacterSet& other) const {
        CharacterSet result = *this;
        for (std::size_t i = 0; i < bits_.size(); ++i) result.bits_[i] |= other.bits_[i];
        return result;
    }

private:
    std::array<std::uint64_t, 4> bits_{};
};

// The platform's "allowed in this URL component" sets. Every set holds ASCII letters and digits
// and the unreserved "-._~"; the rest is listed per set.
inline constexpr CharacterSet kUrlUserAllowed{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "-._~!$&'()*+,;="};
inline constexpr CharacterSet kUrlPasswordAllowed = kUrlUserAllowed;
inline constexpr CharacterSet kUrlHostAllowed{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "-._~!$&'()*+,;=:[]"};
inline constexpr CharacterSet kUrlPathAllowed{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "-._~!$&'()*+,=:@/"};
inline constexpr CharacterSet kUrlQueryAllowed{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                               "-._~!$&'()*+,;=:@/?"};
inline constexpr CharacterSet kUrlFragmentAllowed = kUrlQueryAllowed;

// Every byte outside `allowed` (UTF-8 bytes of non-ASCII characters included) becomes "%XX" with
// upper-case hex digits.
std::string percentEncode(std::string_view text, const CharacterSet& allowed);

// The older whole-text escaping of the platform: leaves letters, digits, "-_.!~*'()", the
// reserved ";/?:@&=+$," and "#" alone and escapes everything else as UTF-8, "%" included
// (so escaped text gets escaped again).
std::string legacyPercentEscape(std::string_view text);

// Decodes "%XX" escapes. nullopt when an escape is malformed ("%", "%4", "%zz") or the decoded
// bytes are not valid UTF-8.
[[nodiscard]] std::optional<std::string> percentDecode(std::string_view text);

// Removes "." and ".." segments from a path (RFC 3986, 5.2.4).
std::string removeDotSegments(std::string_view path);
// removeDotSegments for a path as written, as web engines read it: a segment "%2e" counts as ".",
// and ".%2e", "%2e." and "%2e%2e" as ".." (any case). Other escapes are kept.
std::string removeEncodedDotSegments(std::string_view path);

// A URL that keeps its text as given: absoluteString() is that text, the scheme and host keep
// their case. A value type; copies are cheap.
class Url {
public:
    // An absolute URL or a relative reference. nullopt for an empty text or one with a character
    // that may not stand in a URL (a blank, a quote, a non-ASCII letter, ...), a malformed escape,
    // a second "#", brackets outside the host, or a port that is not a number up to 65535.
    [[nodiscard]] static std::optional<Url> parse(std::string_view text);
    // `reference` resolved against `base` (RFC 3986, 5.2); the empty reference gives the base
    // without its fragment. nullopt when the reference is invalid.
    [[nodiscard]] static std::optional<Url> parse(std::string_view reference, const Url& base);
    // "file://" + the path percent-encoded with kUrlPathAllowed. A relative path is taken from the
    // current directory.
    static Url fileUrl(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    std::optional<std::string> scheme() const;     // as written
    std::optional<std::string> host() const;       // decoded, without IPv6 brackets; nullopt when none or empty
    std::optional<int> port() const;               // only when written
    std::optional<std::string> user() const;       // decoded
    std::optional<std::string> password() const;   // decoded
    // The path percent-decoded, with a trailing "/" dropped (except for "/" itself); "" when there
    // is none or its escapes do not decode to UTF-8.
    std::string path() const;
    std::string percentEncodedPath() const;         // the path as written
    std::optional<std::string> query() const;       // raw text after "?"; "" for a bare "?"
    std::optional<std::string> fragment() const;    // raw text after "#"
    std::string resourceSpecifier() const;          // everything after "scheme:" (the whole text without a scheme)
    // Decoded path components: "/" first for an absolute path, then each segment; empty segments
    // and a trailing "/" are skipped.
    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;           // last of pathComponents(), "" when none
    std::string pathExtension() const;              // after the last "." of lastPathComponent(), "" when none
    // The URL without its last path component, ending in "/", query and fragment dropped.
    Url deletingLastPathComponent() const;
    bool isFileUrl() const;                         // scheme "file", any case

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    struct Range {
        std::uint32_t begin = 0;
        std::uint32_t length = 0;
        bool present = false;
    };

    Url() = default;
    std::optional<std::string> part(Range range) const;
    std::string_view view(Range range) const;

    std::string text_;
    Range scheme_, authority_, user_, password_, host_, path_, query_, fragment_;
    std::optional<int> port_;
};

}  // namespace platform
