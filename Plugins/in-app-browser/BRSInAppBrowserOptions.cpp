/*
 * Turns the options text of open, "name=value" pairs separated by commas, into a
 * BRSInAppBrowserOptions, and maps the presentation and transition words to platform constants.
 * Names are matched lowercased against a table of setters; unknown names and malformed pieces are
 * skipped, and a later duplicate overwrites an earlier one. Each value is read as a decimal number
 * in the simulated device's locale, then as yes or no, and kept as written; boolean setters use
 * the first reading found, text setters the written text.
 */
#include "Plugins/in-app-browser/BRSInAppBrowserOptions.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/NumberFormatter.h"
#include "platform/core/Text.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/ViewController.h"

namespace {

using Options = BRSInAppBrowserOptions;

// Every piece between separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // "a,,b" gives "a", "", "b"; empty text gives one empty piece.
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

// One option's value in the three readings the parser tries, in order.
struct Value {
    std::optional<double> number;
    std::optional<bool> word;  // "yes" / "no"
    std::string text;          // as written

    // A number wins first ("0" is false, "2" true), then yes/no, then the text's own boolean
    // reading.
    bool asBool() const {
        if (number) return *number != 0;
        if (word) return *word;
        return platform::textBoolValue(text);
    }
};

using Setter = void (*)(Options&, const Value&);

template <void (Options::*set)(bool)>
constexpr Setter boolOption() {
    // The lambda captures nothing, so it converts to the plain function pointer the table stores.
    return [](Options& options, const Value& value) { (options.*set)(value.asBool()); };
}

// A text option keeps the text as written, also when it reads as a number or a word.
template <typename T, void (Options::*set)(T)>
constexpr Setter textOption() {
    return [](Options& options, const Value& value) { (options.*set)(value.text); };
}

const std::unordered_map<std::string, Setter>& setters() {
    // Keys are lowercase because names are lowercased before lookup, so "Location=no" sets
    // location; text values keep their case.
    static const std::unordered_map<std::string, Setter> table{
        {"location", boolOption<&Options::setLocation>()},
        {"toolbar", boolOption<&Options::setToolbar>()},
        {"closebuttoncaption", textOption<std::optional<std::string>, &Options::setClosebuttoncaption>()},
        {"toolbarposition", textOption<std::string, &Options::setToolbarposition>()},
        {"clearcache", boolOption<&Options::setClearcache>()},
        {"clearsessioncache", boolOption<&Options::setClearsessioncache>()},
        {"presentationstyle", textOption<std::optional<std::string>, &Options::setPresentationstyle>()},
        {"transitionstyle", textOption<std::optional<std::string>, &Options::setTransitionstyle>()},
        {"enableviewportscale", boolOption<&Options::setEnableviewportscale>()},
        {"mediaplaybackrequiresuseraction", boolOption<&Options::setMediaplaybackrequiresuseraction>()},
        {"allowinlinemediaplayback", boolOption<&Options::setAllowinlinemediaplayback>()},
        {"keyboarddisplayrequiresuseraction", boolOption<&Options::setKeyboarddisplayrequiresuseraction>()},
        {"suppressesincrementalrendering", boolOption<&Options::setSuppressesincrementalrendering>()},
        {"hidden", boolOption<&Options::setHidden>()},
        {"disallowoverscroll", boolOption<&Options::setDisallowoverscroll>()},
    };
    return table;
}

}  // namespace

std::shared_ptr<BRSInAppBrowserOptions> BRSInAppBrowserOptions::parseOptions(const std::string& options) {
    auto parsed = std::make_shared<BRSInAppBrowserOptions>();
    const std::string& locale = platform::SimulatedDevice::shared().localeIdentifier();
    for (const std::string_view piece : split(options, ',')) {
        const auto parts = split(piece, '=');
        // "a=b=c" and a bare "hidden" are skipped; "hidden=" has two parts and sets the option
        // from empty text.
        if (parts.size() != 2) continue;
        const auto setter = setters().find(platform::toLower(parts[0]));
        if (setter == setters().end()) continue;
        Value value;
        value.text = std::string(parts[1]);
        const std::string lowered = platform::toLower(value.text);
        value.number = platform::parseDecimalNumber(lowered, locale);
        // A value is read as a word only when it did not read as a number.
        if (!value.number && (lowered == "yes" || lowered == "no")) value.word = lowered == "yes";
        setter->second(*parsed, value);
    }
    return parsed;
}

int BRSInAppBrowserOptions::modalPresentationStyle() const {
    // Matching ignores case; a missing or unknown word gives full screen.
    const std::string word = platform::toLower(presentationstyle_.value_or(""));
    if (word == "pagesheet") return platform::ModalPresentationPageSheet;
    if (word == "formsheet") return platform::ModalPresentationFormSheet;
    return platform::ModalPresentationFullScreen;
}

int BRSInAppBrowserOptions::modalTransitionStyle() const {
    // Matching ignores case; a missing or unknown word gives cover vertical.
    const std::string word = platform::toLower(transitionstyle_.value_or(""));
    if (word == "fliphorizontal") return platform::ModalTransitionFlipHorizontal;
    if (word == "crossdissolve") return platform::ModalTransitionCrossDissolve;
    return platform::ModalTransitionCoverVertical;
}
