#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/ui/View.h"
#include "platform/web/LegacyWebViewDelegate.h"
#include "platform/web/WebViewBackend.h"

namespace platform {

// The older web view kind. Its loads run under the process-wide default user agent: the text
// registered under "UserAgent" in the standard user defaults, read when a load starts (the
// platform's own default when none is registered). Evaluation is synchronous and bounded in time:
// a page that does not answer in time counts as unresponsive until it answers (see
// evaluateJavaScript). The page's alert, confirm and prompt panels are the web view's own: the
// backend shows them and the user answers them. Every callback of its delegate arrives on a later
// run-loop turn than the call that caused it. Main thread only.
class LegacyWebView : public View {
public:
    // Builds the view with its backend (WebViewBackend::make) and its scroll view.
    static std::shared_ptr<LegacyWebView> create(Rect frame);
    ~LegacyWebView() override;

    std::shared_ptr<LegacyWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LegacyWebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadRequest(const UrlRequest& request);
    // Without a base URL the document is loaded (and decided on) as "about:blank".
    void loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;

    // The request of the document shown: the very object its navigation decision carried, stable
    // while the document is shown; nullptr before the first load commits.
    std::shared_ptr<const UrlRequest> request() const;

    // Runs the script and returns its value as text: texts as they are, numbers and booleans in
    // their script form, anything else (objects, null, undefined, an exception) as "". While the
    // page is unresponsive it runs nothing and returns "" at once.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // Runs the script like stringByEvaluatingJavaScriptFromString and hands its text to
    // `completion`, before returning when the page answers in time. When it does not, the page
    // counts as unresponsive until it answers that script: `completion` then runs on a later turn,
    // and the scripts given meanwhile (none of them waits) run after it, in the order given.
    void evaluateJavaScript(const std::string& script, std::function<void(const std::string&)> completion);
    // Whether a script timed out and the page has not answered it yet.
    bool isWaitingForPage() const { return waitingForPage_; }

    // The scroll view showing the page: the first subview; the page's content view is its first
    // subview. Its deceleration rate starts at the fast rate.
    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

    // Whether the page may load the app's own schemes (the process's URL-loading handlers). Off by
    // default: only the app's main web view turns it on; pages of any other web view get a
    // not-found answer for such URLs.
    bool servesUrlLoadingHandlers() const { return backend_->servesUrlLoadingHandlers(); }
    void setServesUrlLoadingHandlers(bool on) { backend_->setServesUrlLoadingHandlers(on); }

    // Settings. The real backend applies the two media settings and the suppression of incremental
    // rendering; the rest are stored only.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool on);
    bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
    void setMediaPlaybackRequiresUserAction(bool on);
    bool mediaPlaybackAllowsAirPlay() const { return mediaPlaybackAllowsAirPlay_; }
    void setMediaPlaybackAllowsAirPlay(bool on) { mediaPlaybackAllowsAirPlay_ = on; }
    bool keyboardDisplayRequiresUserAction() const { return keyboardDisplayRequiresUserAction_; }
    void setKeyboardDisplayRequiresUserAction(bool on) { keyboardDisplayRequiresUserAction_ = on; }
    bool suppressesIncrementalRendering() const { return suppressesIncrementalRendering_; }
    void setSuppressesIncrementalRendering(bool on);
    double gapBetweenPages() const { return gapBetweenPages_; }
    void setGapBetweenPages(double gap) { gapBetweenPages_ = gap; }
    double pageLength() const { return pageLength_; }
    void setPageLength(double length) { pageLength_ = length; }
    // 0 page, 1 column.
    int paginationBreakingMode() const { return paginationBreakingMode_; }
    void setPaginationBreakingMode(int mode) { paginationBreakingMode_ = mode; }
    // 0 unpaginated, 1 left to right, 2 top to bottom, 3 bottom to top, 4 right to left.
    int paginationMode() const { return paginationMode_; }
    void setPaginationMode(int mode) { paginationMode_ = mode; }

    const std::shared_ptr<WebViewBackend>& backend() const { return backend_; }

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    LegacyWebView(CreateKey, Rect frame);

private:
    class Client;
    using Completion = std::function<void(const std::string&)>;

    // Runs one script now; false when the page did not answer in time.
    bool run(const std::string& script, Completion completion);
    void pageAnswered(const std::string& text, const Completion& completion);

    std::shared_ptr<WebViewBackend> backend_;
    std::weak_ptr<LegacyWebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    bool waitingForPage_ = false;
    bool catchingUp_ = false;  // running the scripts that waited for the page
    std::deque<std::pair<std::string, Completion>> waiting_;

    bool scalesPageToFit_ = false;
    bool allowsInlineMediaPlayback_ = false;
    bool mediaPlaybackRequiresUserAction_ = true;
    bool mediaPlaybackAllowsAirPlay_ = true;
    bool keyboardDisplayRequiresUserAction_ = true;
    bool suppressesIncrementalRendering_ = false;
    double gapBetweenPages_ = 0;
    double pageLength_ = 0;
    int paginationBreakingMode_ = 0;
    int paginationMode_ = 0;
};

}  // namespace platform
