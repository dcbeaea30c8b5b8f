#pragma once

#include <memory>
#include <optional>
#include <string>

// The settings of one browser window, read from the page's options text ("location=no,toolbar=yes").
class BRSInAppBrowserOptions {
public:
    // parseOptions: splits at every "," and then at every "="; pieces without exactly one "=" and
    // unknown names are skipped (nothing is trimmed; names are compared lower-cased). A value is
    // read as a number in the current locale, then as "yes" / "no" (any case), then as written.
    static std::shared_ptr<BRSInAppBrowserOptions> parseOptions(const std::string& options);

    bool location() const { return location_; }
    void setLocation(bool on) { location_ = on; }
    bool toolbar() const { return toolbar_; }
    void setToolbar(bool on) { toolbar_ = on; }
    const std::optional<std::string>& closebuttoncaption() const { return closebuttoncaption_; }
    void setClosebuttoncaption(std::optional<std::string> caption) { closebuttoncaption_ = std::move(caption); }
    const std::string& toolbarposition() const { return toolbarposition_; }
    void setToolbarposition(std::string position) { toolbarposition_ = std::move(position); }
    bool clearcache() const { return clearcache_; }
    void setClearcache(bool on) { clearcache_ = on; }
    bool clearsessioncache() const { return clearsessioncache_; }
    void setClearsessioncache(bool on) { clearsessioncache_ = on; }
    const std::optional<std::string>& presentationstyle() const { return presentationstyle_; }
    void setPresentationstyle(std::optional<std::string> style) { presentationstyle_ = std::move(style); }
    const std::optional<std::string>& transitionstyle() const { return transitionstyle_; }
    void setTransitionstyle(std::optional<std::string> style) { transitionstyle_ = std::move(style); }
    bool enableviewportscale() const { return enableviewportscale_; }
    void setEnableviewportscale(bool on) { enableviewportscale_ = on; }
    bool mediaplaybackrequiresuseraction() const { return mediaplaybackrequiresuseraction_; }
    void setMediaplaybackrequiresuseraction(bool on) { mediaplaybackrequiresuseraction_ = on; }
    bool allowinlinemediaplayback() const { return allowinlinemediaplayback_; }
    void setAllowinlinemediaplayback(bool on) { allowinlinemediaplayback_ = on; }
    bool keyboarddisplayrequiresuseraction() const { return keyboarddisplayrequiresuseraction_; }
    void setKeyboarddisplayrequiresuseraction(bool on) { keyboarddisplayrequiresuseraction_ = on; }
    bool suppressesincrementalrendering() const { return suppressesincrementalrendering_; }
    void setSuppressesincrementalrendering(bool on) { suppressesincrementalrendering_ = on; }
    bool hidden() const { return hidden_; }
    void setHidden(bool on) { hidden_ = on; }
    bool disallowoverscroll() const { return disallowoverscroll_; }
    void setDisallowoverscroll(bool on) { disallowoverscroll_ = on; }

    // The platform's modal styles for the two style words (lower-cased here); 0 for any other.
    int modalPresentationStyle() const;
    int modalTransitionStyle() const;

private:
    bool location_ = true;
    bool toolbar_ = true;
    std::optional<std::string> closebuttoncaption_;
    std::string toolbarposition_ = "bottom";
    bool clearcache_ = false;
    bool clearsessioncache_ = false;
    std::optional<std::string> presentationstyle_;
    std::optional<std::string> transitionstyle_;
    bool enableviewportscale_ = false;
    bool mediaplaybackrequiresuseraction_ = false;
    bool allowinlinemediaplayback_ = false;
    bool keyboarddisplayrequiresuseraction_ = true;
    bool suppressesincrementalrendering_ = false;
    bool hidden_ = false;
    bool disallowoverscroll_ = false;
};
