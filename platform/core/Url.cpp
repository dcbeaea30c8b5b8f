/*
 * Parses URL text into byte ranges over the kept string, resolves references, and percent-encodes
 * and decodes text. Url::parse first checks every character, then carves out fragment, scheme,
 * query, authority (user, password, host, port) and path as Range values into text_. Accessors
 * only slice text_ through view and decode on demand. Resolution builds a Parts value from the
 * reference and the base, recomposes it into text and parses that again. Every Url made here
 * therefore gets its ranges from parsing its own text.
 */
#include "platform/core/Url.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unicode/utf8.h>

namespace platform {
namespace {

// These characters are left as they are by legacyPercentEscape. "%" is not among them, so an
// existing escape gets escaped again.
constexpr CharacterSet kLegacyUnescaped{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                        "-_.!~*'();/?:@&=+$,#"};

// Characters that may stand in URL text, besides "%" which must begin an escape.
constexpr CharacterSet kUrlCharacters{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                      "-._~!$&'()*+,;=:/?#[]@"};

// The characters allowed after the first letter of a scheme.
constexpr CharacterSet kSchemeCharacters{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-."};

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the value of one hex digit in either case, or -1, which callers treat as a malformed
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Walks the bytes with ICU's U8_NEXT, which yields a negative code point for an ill-formed or
// truncated sequence. The empty text counts as valid.
bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// The parts of a reference while it is being resolved (RFC 3986, 5.2.2).
struct Parts {
    // The views point into the reference's or the base's text, so they must be used while those
    // Urls exist. path is owned because merging builds new text. An engaged but empty query still
    // writes "?".
    std::optional<std::string_view> scheme, authority, query, fragment;
    std::string path;
};

std::string recompose(const Parts& parts) {
    std::string result;
    if (parts.scheme) result.append(*parts.scheme).push_back(':');
    if (parts.authority) result.append("//").append(*parts.authority);
    result.append(parts.path);
    if (parts.query) result.append("?").append(*parts.query);
    if (parts.fragment) result.append("#").append(*parts.fragment);
    return result;
}

}  // namespace

std::string percentEncode(std::string_view text, const CharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (allowed.contains(c)) {
            result.push_back(ch);
        } else {
            result.push_back('%');
            // Writes the high nibble, then the low one, so byte 0x2F gives "%2F".
            result.push_back(kHex[c >> 4]);
            result.push_back(kHex[c & 15]);
        }
    }
    return result;
}

std::string legacyPercentEscape(std::string_view text) { return percentEncode(text, kLegacyUnescaped); }

std::optional<std::string> percentDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        // An escape needs two more bytes. For text "%4", i is 0 and i + 2 equals the size, so the
        // escape is cut off.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // UTF-8 is checked on the whole result, not per escape, so a lone "%FF" fails while "%C3%A9"
    // passes.
    if (!isValidUtf8(result)) return std::nullopt;
    return result;
}

std::string removeDotSegments(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    // Drops the last segment of the output together with its leading "/".
    auto popSegment = [&output] {
        const auto slash = output.rfind('/');
        // When the output has no "/", all of it goes. For "a/..", "a" moves over first, then "/.."
        // empties the output and leaves input "/", so the result is "/".
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        // A leading "../" or "./" is dropped without popping anything, so "../a" gives "a".
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            // The trailing slash survives, so "/a/." gives "/a/".
            input = "/";
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            popSegment();
        } else if (input == "/..") {
            input = "/";
            popSegment();
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Move the first segment, with its leading "/" if any, to the output.
            const auto end = input.find('/', input.front() == '/' ? 1 : 0);
            const auto segment = input.substr(0, end);
            output.append(segment);
            input.remove_prefix(segment.size());
        }
    }
    return output;
}

std::string removeEncodedDotSegments(std::string_view path) {
    // Without any "%" there can be no escaped dot, so the plain algorithm runs on the text
    // directly.
    if (path.find('%') == std::string_view::npos) return removeDotSegments(path);
    auto isDot = [](std::string_view text) { return text == "." || text == "%2e" || text == "%2E"; };
    std::string plain;
    plain.reserve(path.size());
    // Walks the segments between slashes, including an empty last one. After the last segment,
    // start reaches size + 1, which ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        const auto slash = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, slash - start);
        const std::size_t split = segment.starts_with('.') ? 1 : 3;  // after the first dot, written or escaped
        if (isDot(segment)) {
            plain += '.';
        } else if (segment.size() > split && isDot(segment.substr(0, split)) && isDot(segment.substr(split))) {
            plain += "..";
        } else {
            plain += segment;
        }
        if (slash < path.size()) plain += '/';
        start = slash + 1;
    }
    return removeDotSegments(plain);
}

std::optional<Url> Url::parse(std::string_view text) {
    // Ranges store 32-bit offsets, so longer text is refused before any cast could truncate it.
    if (text.empty() || text.size() > UINT32_MAX) return std::nullopt;

    // First pass: every byte must be an allowed URL character or begin a complete two-hex-digit
    // escape. The later steps rely on this and check only structure.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            if (hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return std::nullopt;
        } else if (!kUrlCharacters.contains(c)) {
            return std::nullopt;
        }
    }

    Url url;
    url.text_ = std::string(text);
    auto range = [](std::size_t begin, std::size_t end) {
        return Range{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin), true};
    };

    std::size_t end = text.size();
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        // Only one "#" is allowed. The fragment is everything after it, and all later searches
        // stop at end.
        if (text.find('#', hash + 1) != std::string_view::npos) return std::nullopt;
        url.fragment_ = range(hash + 1, end);
        end = hash;
    }

    std::size_t pos = 0;
    // A scheme is a letter, then more scheme characters, then ":". "a/b:c" has no scheme because
    // "/" stops the scan, so its path is the whole text.
    if (isAlpha(text[0])) {
        std::size_t i = 1;
        while (i < end && kSchemeCharacters.contains(static_cast<unsigned char>(text[i]))) ++i;
        if (i < end && text[i] == ':') {
            url.scheme_ = range(0, i);
            pos = i + 1;
        }
    }

    // The query starts at the first "?" after the scheme and runs up to the fragment. A bare "?"
    // gives a present, empty query.
    const auto question = text.substr(0, end).find('?', pos);
    const std::size_t hierEnd = question == std::string_view::npos ? end : question;
    if (question != std::string_view::npos) url.query_ = range(question + 1, end);

    // Brackets stand only around an IP literal host; checked below where the host is known.
    std::size_t bracketsAllowedBegin = 0, bracketsAllowedEnd = 0;

    std::size_t pathBegin = pos;
    if (text.substr(pos, hierEnd - pos).starts_with("//")) {
        const std::size_t authBegin = pos + 2;
        std::size_t authEnd = text.find('/', authBegin);
        if (authEnd == std::string_view::npos || authEnd > hierEnd) authEnd = hierEnd;
        url.authority_ = range(authBegin, authEnd);
        pathBegin = authEnd;

        std::size_t hostBegin = authBegin;
        // User info ends at the last "@" of the authority, and a second "@" before it is refused.
        // Inside it the first ":" splits user from password, so "u:p:q@h" gives password "p:q".
        const auto at = text.substr(0, authEnd).rfind('@');
        if (at != std::string_view::npos && at >= authBegin) {
            if (text.substr(authBegin, at - authBegin).find('@') != std::string_view::npos) return std::nullopt;
            const auto colon = text.substr(0, at).find(':', authBegin);
            if (colon == std::string_view::npos) {
                url.user_ = range(authBegin, at);
            } else {
                url.user_ = range(authBegin, colon);
                url.password_ = range(colon + 1, at);
            }
            hostBegin = at + 1;
        }

        std::size_t hostEnd;
        // A bracketed host ends at its "]". Only ":" and a port may follow it, as in "[::1]:8080".
        if (hostBegin < authEnd && text[hostBegin] == '[') {
            const auto close = text.find(']', hostBegin);
            if (close == std::string_view::npos || close >= authEnd) return std::nullopt;
            hostEnd = close + 1;
            bracketsAllowedBegin = hostBegin;
            bracketsAllowedEnd = hostEnd;
            if (hostEnd < authEnd && text[hostEnd] != ':') return std::nullopt;
        } else {
            // Otherwise the host ends at the first ":" that lies inside the authority.
            hostEnd = text.find(':', hostBegin);
            if (hostEnd == std::string_view::npos || hostEnd > authEnd) hostEnd = authEnd;
        }
        url.host_ = range(hostBegin, hostEnd);

        // An empty port ("h:") leaves port_ unset. The limit is checked after each digit, so port
        // cannot overflow. "65536" fails at its last digit, and "08080" reads as 8080.
        if (hostEnd < authEnd) {  // ":" and the port digits
            const auto digits = text.substr(hostEnd + 1, authEnd - hostEnd - 1);
            if (!digits.empty()) {
                int port = 0;
                for (char c : digits) {
                    if (!isDigit(c)) return std::nullopt;
                    port = port * 10 + (c - '0');
                    if (port > 65535) return std::nullopt;
                }
                url.port_ = port;
            }
        }
    }
    // The path is whatever lies between the authority (or the scheme) and the query. It is always
    // present, though possibly empty.
    url.path_ = range(pathBegin, hierEnd);

    // Brackets may appear only as the first and last characters of a bracketed host. Any other "["
    // or "]", in the query and fragment too, rejects the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool allowed = bracketsAllowedEnd != 0 &&
                             ((text[i] == '[' && i == bracketsAllowedBegin) || (text[i] == ']' && i + 1 == bracketsAllowedEnd));
        if ((text[i] == '[' || text[i] == ']') && !allowed) return std::nullopt;
    }
    return url;
}

std::optional<Url> Url::parse(std::string_view referenceText, const Url& base) {
    std::optional<Url> parsed;
    // An empty reference leaves parsed empty. Every part below then comes from the base, and no
    // fragment is kept.
    if (!referenceText.empty()) {
        parsed = parse(referenceText);
        if (!parsed) return std::nullopt;
    }
    // A part of a URL, nullopt when the URL or the part is absent.
    auto get = [](const Url* url, Range Url::*member) -> std::optional<std::string_view> {
        if (!url || !(url->*member).present) return std::nullopt;
        return url->view(url->*member);
    };
    const Url* reference = parsed ? &*parsed : nullptr;
    const Url* baseUrl = &base;
    const auto refPath = parsed ? parsed->view(parsed->path_) : std::string_view{};

    Parts target;
    // A reference with its own scheme is used as it is, except that dot segments are removed from
    // its path.
    if (get(reference, &Url::scheme_)) {
        target.scheme = get(reference, &Url::scheme_);
        target.authority = get(reference, &Url::authority_);
        target.path = removeDotSegments(refPath);
        target.query = get(reference, &Url::query_);
    } else {
        if (get(reference, &Url::authority_)) {
            target.authority = get(reference, &Url::authority_);
            target.path = removeDotSegments(refPath);
            target.query = get(reference, &Url::query_);
        } else {
            const auto basePath = base.view(base.path_);
            if (refPath.empty()) {
                target.path = std::string(basePath);
                target.query = get(reference, &Url::query_) ? get(reference, &Url::query_) : get(baseUrl, &Url::query_);
            } else {
                if (refPath.front() == '/') {
                    target.path = removeDotSegments(refPath);
                } else {
                    std::string merged;
                    if (base.authority_.present && basePath.empty()) {
                        merged = "/";
                    } else if (const auto slash = basePath.rfind('/'); slash != std::string_view::npos) {
                        merged = std::string(basePath.substr(0, slash + 1));
                    }
                    merged.append(refPath);
                    target.path = removeDotSegments(merged);
                }
                target.query = get(reference, &Url::query_);
            }
            target.authority = get(baseUrl, &Url::authority_);
        }
        target.scheme = get(baseUrl, &Url::scheme_);
    }
    target.fragment = get(reference, &Url::fragment_);
    // Re-parsing gives the result ranges into its own text, since the views in target point into
    // other Urls.
    return parse(recompose(target));
}

Url Url::fileUrl(std::string_view path) {
    std::string absolute;
    if (!path.starts_with('/')) {
        std::error_code error;
        // On error current_path gives an empty path, so a relative path is then taken from "/".
        absolute = std::filesystem::current_path(error).string();
        if (!absolute.ends_with('/')) absolute.push_back('/');
    }
    absolute.append(path);
    // Only path characters and escapes after "file://": always a valid URL.
    return *parse("file://" + percentEncode(absolute, kUrlPathAllowed));
}

// An absent range keeps its default of offset 0 and length 0, so its view is "".
std::string_view Url::view(Range range) const { return std::string_view(text_).substr(range.begin, range.length); }

std::optional<std::string> Url::part(Range range) const {
    if (!range.present) return std::nullopt;
    return std::string(view(range));
}

std::optional<std::string> Url::scheme() const { return part(scheme_); }

std::optional<std::string> Url::host() const {
    if (!host_.present || host_.length == 0) return std::nullopt;
    auto text = view(host_);
    // If there are brackets, they are the first and last characters, as parse ensured.
    if (text.front() == '[') text = text.substr(1, text.size() - 2);
    auto decoded = percentDecode(text);
    // Text that does not decode is returned as written rather than dropped. user() and password()
    // do the same.
    return decoded ? std::move(*decoded) : std::string(text);
}

std::optional<int> Url::port() const { return port_; }

std::optional<std::string> Url::user() const {
    if (!user_.present) return std::nullopt;
    auto decoded = percentDecode(view(user_));
    return decoded ? std::move(*decoded) : std::string(view(user_));
}

std::optional<std::string> Url::password() const {
    if (!password_.present) return std::nullopt;
    auto decoded = percentDecode(view(password_));
    return decoded ? std::move(*decoded) : std::string(view(password_));
}

std::string Url::path() const {
    auto decoded = percentDecode(view(path_));
    if (!decoded) return {};
    // "/" itself is kept, while "/a/b/" gives "/a/b".
    if (decoded->size() > 1 && decoded->back() == '/') decoded->pop_back();
    return std::move(*decoded);
}

std::string Url::percentEncodedPath() const { return std::string(view(path_)); }

std::optional<std::string> Url::query() const { return part(query_); }

std::optional<std::string> Url::fragment() const { return part(fragment_); }

std::string Url::resourceSpecifier() const {
    // A scheme always starts at offset 0, so skipping its length plus the ":" leaves the rest.
    if (!scheme_.present) return text_;
    return text_.substr(scheme_.length + 1);
}

std::vector<std::string> Url::pathComponents() const {
    const std::string decoded = path();
    std::vector<std::string> components;
    // "/a//b/" decodes to "/a//b" and gives "/", "a", "b".
    if (decoded.starts_with('/')) components.emplace_back("/");
    std::size_t pos = 0;
    while (pos < decoded.size()) {
        auto end = decoded.find('/', pos);
        if (end == std::string::npos) end = decoded.size();
        if (end > pos) components.push_back(decoded.substr(pos, end - pos));
        pos = end + 1;
    }
    return components;
}

std::string Url::lastPathComponent() const {
    auto components = pathComponents();
    return components.empty() ? std::string() : std::move(components.back());
}

std::string Url::pathExtension() const {
    const std::string last = lastPathComponent();
    const auto dot = last.rfind('.');
    // A leading dot is not an extension: ".profile" gives "" and "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

Url Url::deletingLastPathComponent() const {
    Parts parts;
    if (scheme_.present) parts.scheme = view(scheme_);
    if (authority_.present) parts.authority = view(authority_);
    std::string_view path = view(path_);
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash != std::string_view::npos) {
        parts.path = std::string(path.substr(0, slash + 1));
    } else if (authority_.present) {
        parts.path = "/";
    } else {
        parts.path = "./";
    }
    // Built from this URL's own valid parts.
    return *parse(recompose(parts));
}

bool Url::isFileUrl() const {
    const auto s = view(scheme_);
    // OR-ing with 0x20 lowers ASCII letters, so "FILE" and "File" match. The size test also
    // rejects an absent scheme, whose view is empty.
    return scheme_.present && s.size() == 4 && (s[0] | 0x20) == 'f' && (s[1] | 0x20) == 'i' && (s[2] | 0x20) == 'l' &&
           (s[3] | 0x20) == 'e';
}

}  // namespace platform
