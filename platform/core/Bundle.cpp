/*
 * Reads an application bundle: its Info.plist when it is constructed, and localized .strings
 * tables when asked. A process-wide main bundle is built on first use from the executable's
 * folder, or set explicitly, and a registered process reset drops it. localizedString walks the
 * preferred languages taken from the environment and asks stringTable for each. stringTable reads,
 * decodes (UTF-16 with a mark, or UTF-8) and parses each <lang>.lproj/<table>.strings file once,
 * and caches the result under a mutex, a failure included. StringsReader is a small hand-written
 * scanner that fills a map one entry at a time.
 */
#include "platform/core/Bundle.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unistd.h>

#include "platform/core/FileManager.h"
#include "platform/core/Process.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"

namespace platform {
namespace {

std::mutex mainMutex;
std::shared_ptr<const Bundle> mainBundle;  // guarded by mainMutex

std::string executableFolder() {
    // readlink writes no terminating zero; the length n it returns sets the final size.
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    // If the link cannot be read, the current folder stands in.
    if (n <= 0) return ".";
    path.resize(static_cast<std::size_t>(n));
    auto slash = path.find_last_of('/');
    // "/opt/app/run" gives "/opt/app"; an executable directly under "/" gives "/" rather than an
    // empty text.
    return slash == 0 ? "/" : path.substr(0, slash);
}

void registerReset() {
    static bool registered = [] {
        registerProcessReset([] {
            std::lock_guard lock(mainMutex);
            mainBundle.reset();
        });
        return true;
    }();
    (void)registered;
}

std::optional<std::string> textValue(const Json& info, const char* key) {
    auto it = info.find(key);
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The text of a .strings file in UTF-8, whether it was stored as UTF-8 or as UTF-16 with a BOM.
std::string decodedText(const std::string& raw) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(raw[i]); };
    // FF FE marks little-endian UTF-16 and FE FF big-endian; the two mark bytes are skipped below.
    if (raw.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        bool little = byte(0) == 0xFF;
        std::u16string units;
        units.reserve(raw.size() / 2);
        // Each unit needs two bytes, so an odd final byte is dropped.
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
            units.push_back(little ? static_cast<char16_t>(byte(i) | (byte(i + 1) << 8))
                                   : static_cast<char16_t>((byte(i) << 8) | byte(i + 1)));
        }
        return fromUtf16(units);
    }
    // A UTF-8 byte-order mark is stripped; any other text passes through unchanged.
    if (raw.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return raw.substr(3);
    return raw;
}

// Encodes one code point as one to four UTF-8 bytes; for example, U+00E9 gives 0xC3 then 0xA9.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A small reader for the .strings syntax: "key" = "value"; entries, with /* */ and // comments.
class StringsReader {
public:
    explicit StringsReader(std::string_view text) : text_(text) {}

    // Each pass reads one entry: a key, an optional "=" and value, then a required semicolon. A
    // later duplicate key overwrites the earlier one.
    std::optional<std::map<std::string, std::string>> read() {
        std::map<std::string, std::string> table;
        for (skipSpace(); pos_ < text_.size(); skipSpace()) {
            auto key = token();
            if (!key) return std::nullopt;
            skipSpace();
            std::optional<std::string> value = key;  // "key"; alone maps the key to itself
            if (peek() == '=') {
                ++pos_;
                skipSpace();
                value = token();
                if (!value) return std::nullopt;
                skipSpace();
            }
            if (peek() != ';') return std::nullopt;
            ++pos_;
            table[*key] = *value;
        }
        // skipSpace stops silently at an unclosed block comment; ok_ turns that into a parse
        // failure here.
        if (!ok_) return std::nullopt;
        return table;
    }

private:
    // Gives '\0' past the end, which matches none of the punctuation tested, so callers need no
    // separate bounds check.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void skipSpace() {
        while (pos_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                // A line comment runs to the next newline, or to the end of the text.
                auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) {
                    ok_ = false;
                    pos_ = text_.size();
                } else {
                    pos_ = end + 2;
                }
            } else {
                return;
            }
        }
    }

    // The characters allowed in an unquoted key or value.
    static bool isBareChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == ':' ||
               c == '/' || c == '-';
    }

    std::optional<std::string> token() {
        // An unquoted token is a run of bare characters; an empty run is a syntax error.
        if (peek() != '"') {
            std::size_t start = pos_;
            while (pos_ < text_.size() && isBareChar(text_[pos_])) ++pos_;
            if (pos_ == start) return std::nullopt;
            return std::string(text_.substr(start, pos_ - start));
        }
        ++pos_;
        std::string out;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves the string unterminated.
            if (pos_ >= text_.size()) break;
            char e = text_[pos_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'U':
                case 'u': {
                    auto code = hex4();
                    if (!code) return std::nullopt;
                    char32_t cp = *code;
                    if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2).size() == 2 && text_[pos_] == '\\' &&
                        (text_[pos_ + 1] == 'U' || text_[pos_ + 1] == 'u')) {
                        pos_ += 2;
                        auto low = hex4();
                        // After a high surrogate, an escape that is not a low surrogate fails the
                        // whole token.
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                        // A lone surrogate cannot be encoded in UTF-8, so it becomes the
                        // replacement character.
                        cp = 0xFFFD;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default: out += e;  // \" \\ \' and any other character stand for themselves
            }
        }
        return std::nullopt;  // unterminated
    }

    std::optional<char32_t> hex4() {
        // Needs exactly four hex digits, in either case; for example, "00e9" gives 0xE9.
        if (pos_ + 4 > text_.size()) return std::nullopt;
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    // Only a view: the text must outlive the reader, which parseStringsFile ensures by using it
    // for a single read().
    std::string_view text_;
    std::size_t pos_ = 0;
    // Cleared once a block comment is left open.
    bool ok_ = true;
};

}  // namespace

std::optional<std::map<std::string, std::string>> parseStringsFile(std::string_view text) {
    return StringsReader(text).read();
}

// Trailing slashes are dropped so that "/app/" reads "/app/Info.plist". Anything other than a
// dictionary becomes an empty object, and only an Error whose domain was filled in is kept as the
// read failure.
Bundle::Bundle(std::string path) : path_(std::move(path)) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    Error error;
    auto info = readPropertyList(path_ + "/Info.plist", &error);
    info_ = info && info->is_object() ? std::move(*info) : Json::object();
    if (!error.domain.empty()) infoReadError_ = std::move(error);
}

std::shared_ptr<const Bundle> Bundle::main() {
    registerReset();
    std::lock_guard lock(mainMutex);
    // Built on first use under the lock, so concurrent callers share one instance.
    if (!mainBundle) mainBundle = std::make_shared<const Bundle>(executableFolder());
    return mainBundle;
}

void Bundle::setMain(const std::string& path) {
    registerReset();
    // Built before the lock is taken, so reading Info.plist does not hold up callers of main().
    auto bundle = std::make_shared<const Bundle>(path);
    std::lock_guard lock(mainMutex);
    mainBundle = std::move(bundle);
}

std::optional<Json> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    auto it = info_.find(key);
    if (it == info_.end()) return std::nullopt;
    return *it;
}

std::optional<std::string> Bundle::bundleIdentifier() const { return textValue(info_, "CFBundleIdentifier"); }

std::optional<std::string> Bundle::executableName() const { return textValue(info_, "CFBundleExecutable"); }

namespace {

// Whether a relative part of a resource path could lead out of the bundle.
bool leavesBundle(std::string_view part) {
    // An absolute part would replace the bundle folder in the joined path.
    if (part.starts_with('/')) return true;
    std::size_t start = 0;
    // Checks each slash-separated component, so "a/../b" is refused but "a..b" is not; the "<="
    // makes the piece after the final slash count too.
    while (start <= part.size()) {
        std::size_t end = part.find('/', start);
        if (end == std::string_view::npos) end = part.size();
        if (part.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view directory) const {
    // The type is checked as well, because it is appended to the path.
    if (leavesBundle(name) || leavesBundle(directory) || leavesBundle(type)) return std::nullopt;
    std::string path = path_;
    if (!directory.empty()) (path += '/') += directory;
    (path += '/') += name;
    if (!type.empty()) {
        // "png" and ".png" both give "<name>.png".
        if (type.front() != '.') path += '.';
        path += type;
    }
    // fileExists follows links, so a link whose target exists counts as present.
    if (!FileManager::fileExists(path)) return std::nullopt;
    return path;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value,
                                    const std::optional<std::string>& table) const {
    // An empty table name is treated like an absent one.
    std::string tableName = table && !table->empty() ? *table : "Localizable";
    for (const auto& language : preferredLanguages()) {
        const StringTable* strings = stringTable(language, tableName);
        if (!strings) continue;
        if (auto it = strings->find(key); it != strings->end()) return it->second;
    }
    // Found in no language: value, or the key itself when value is empty.
    return value.empty() ? key : value;
}

const Bundle::StringTable* Bundle::stringTable(const std::string& language, const std::string& table) const {
    std::lock_guard lock(tablesMutex_);
    // One cache entry per language and table. A missing, oversized or malformed file is cached as
    // nullopt, so it is not read again.
    std::string cacheKey = language + "/" + table;
    auto it = tables_.find(cacheKey);
    if (it == tables_.end()) {
        std::optional<StringTable> strings;
        // contentsOfFile refuses files over kMaxStringsFileSize, so those count as missing.
        if (auto raw = FileManager::contentsOfFile(path_ + "/" + language + ".lproj/" + table + ".strings",
                                                kMaxStringsFileSize)) {
            strings = parseStringsFile(decodedText(*raw));
        }
        it = tables_.emplace(cacheKey, std::move(strings)).first;
    }
    // Entries of a std::map stay where they are: the pointer outlives the lock.
    return it->second ? &*it->second : nullptr;
}

std::vector<std::string> Bundle::preferredLanguages() {
    std::vector<std::string> languages;
    auto add = [&](const std::string& language) {
        if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end()) {
            languages.push_back(language);
        }
    };
    std::string list;
    // Only the first of these variables that is set and not empty is used.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            list = value;
            break;
        }
    }
    std::size_t start = 0;
    // The list is split on colons: "de_DE:fr" gives de_DE, de and fr, then Base and en.
    while (start <= list.size()) {
        auto end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        entry = entry.substr(0, entry.find_first_of(".@"));  // "de_DE.UTF-8@euro" -> "de_DE"
        // C and POSIX name no language and are skipped.
        if (entry != "C" && entry != "POSIX") {
            add(entry);
            // Without an underscore, find gives npos and substr returns the whole entry, which add
            // then skips as a duplicate.
            add(entry.substr(0, entry.find('_')));
        }
        start = end + 1;
    }
    add("Base");
    add("en");
    return languages;
}

}  // namespace platform
