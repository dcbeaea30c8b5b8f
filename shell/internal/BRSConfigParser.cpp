/*
 * Fills the settings, the plugin map, the onload list and the start page as XML start tags arrive,
 * keying each by its lowercased name. A feature's name is held from its start tag to its end tag,
 * so that param tags seen in between attach to that feature.
 */
#include "shell/internal/BRSConfigParser.h"

#include "platform/core/Text.h"

namespace {

std::optional<std::string> attribute(const platform::XmlAttributes& attributes, const char* name) {
    auto it = attributes.find(name);
    if (it == attributes.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> lowered(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return platform::toLower(*text);
}

}  // namespace

void BRSConfigParser::didStartElement(platform::XmlParser&, const std::string& name,
                                      const platform::XmlAttributes& attributes) {
    if (name == "preference") {
        auto key = lowered(attribute(attributes, "name"));
        // A preference with no name is ignored. A preference with no value removes any value an
        // earlier preference set for the same key.
        if (!key) return;
        if (auto value = attribute(attributes, "value"))
            (*settings_)[*key] = *value;
        else
            settings_->erase(*key);
    } else if (name == "feature") {
        featureName_ = lowered(attribute(attributes, "name"));
    } else if (name == "param" && featureName_) {
        auto paramName = lowered(attribute(attributes, "name"));
        auto value = attribute(attributes, "value");
        // The comparison is of optionals, so a param with no name matches neither ios-package nor
        // onload.
        if (paramName == "ios-package") {
            if (value)
                (*pluginsDict_)[*featureName_] = *value;
            else
                pluginsDict_->erase(*featureName_);
        }
        // There are two ways to mark a feature onload: a param named onload whose value is exactly
        // true (case-sensitive), or an onload attribute on any param that equals true in any case.
        // A feature with two such params is pushed twice.
        bool onload = (paramName == "onload" && value == "true") || lowered(attribute(attributes, "onload")) == "true";
        if (onload) startupPluginNames_->push_back(*featureName_);
    } else if (name == "content") {
        startPage_ = attribute(attributes, "src");
    }
}

void BRSConfigParser::didEndElement(platform::XmlParser&, const std::string& name) {
    // Clearing the name here stops params after the closing feature tag from attaching to it.
    if (name == "feature") featureName_.reset();
}
