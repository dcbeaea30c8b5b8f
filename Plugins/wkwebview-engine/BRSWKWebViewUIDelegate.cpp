#include "Plugins/wkwebview-engine/BRSWKWebViewUIDelegate.h"

#include <functional>

#include "platform/core/Bundle.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "shell/BRSAppDelegate.h"

namespace {

// Waits for a running dismissal at most this many run-loop turns (one is normally enough).
constexpr int kMaxPresentationRetries = 10;

std::string buttonLabel(const std::string& key) { return platform::Bundle::main()->localizedString(key); }

// The controller panels are shown from: the top of the presentation stack of the application
// delegate's root view controller, leaving out a controller that is being dismissed.
std::shared_ptr<platform::ViewController> presenter() {
    auto delegate = std::dynamic_pointer_cast<BRSAppDelegate>(platform::Application::shared().delegate());
    auto window = delegate ? delegate->window() : nullptr;
    auto top = window ? window->rootViewController() : nullptr;
    while (top) {
        auto presented = top->presentedViewController();
        if (!presented || presented->isBeingDismissed()) break;
        top = presented;
    }
    return top;
}

// Presents the panel. While the presenter is still dismissing an earlier panel (the page opened
// the next one from the answer to the last), it tries again on a later turn. When the panel cannot
// be shown at all, `cancel` answers the page at once, so that the page does not wait forever.
void present(const std::shared_ptr<platform::AlertController>& alert, std::function<void()> cancel,
             int retries = kMaxPresentationRetries) {
    auto from = presenter();
    auto presented = from ? from->presentedViewController() : nullptr;
    if (presented && presented->isBeingDismissed() && retries > 0) {
        platform::dispatchMainAsync([alert, cancel = std::move(cancel), retries]() mutable {
            present(alert, std::move(cancel), retries - 1);
        });
        return;
    }
    if (from) from->presentViewController(alert, true);
    if (!alert->presentingViewController()) cancel();
}

}  // namespace

void BRSWKWebViewUIDelegate::runJavaScriptAlertPanel(platform::WebView&, const std::string& message,
                                                     const platform::FrameInfo&,
                                                     platform::AlertPanelCompletion completion) {
    auto alert = platform::AlertController::make(title_, message, platform::AlertControllerStyle::Alert);
    alert->addAction({buttonLabel("OK"), platform::AlertActionStyle::Default, [completion] { completion(); }});
    present(alert, [completion] { completion(); });
}

void BRSWKWebViewUIDelegate::runJavaScriptConfirmPanel(platform::WebView&, const std::string& message,
                                                       const platform::FrameInfo&,
                                                       platform::ConfirmPanelCompletion completion) {
    auto alert = platform::AlertController::make(title_, message, platform::AlertControllerStyle::Alert);
    alert->addAction({buttonLabel("OK"), platform::AlertActionStyle::Default, [completion] { completion(true); }});
    alert->addAction({buttonLabel("Cancel"), platform::AlertActionStyle::Default, [completion] { completion(false); }});
    present(alert, [completion] { completion(false); });
}

void BRSWKWebViewUIDelegate::runJavaScriptTextInputPanel(platform::WebView&, const std::string& prompt,
                                                         const std::optional<std::string>& defaultText,
                                                         const platform::FrameInfo&,
                                                         platform::TextInputPanelCompletion completion) {
    auto alert = platform::AlertController::make(title_, prompt, platform::AlertControllerStyle::Alert);
    alert->addTextField([&](platform::AlertTextField& field) { field.text = defaultText.value_or(""); });
    // The panel holds its buttons; a strong link back from them would keep it alive forever.
    std::weak_ptr<platform::AlertController> weakAlert = alert;
    alert->addAction({buttonLabel("OK"), platform::AlertActionStyle::Default, [completion, weakAlert] {
                          auto panel = weakAlert.lock();
                          std::optional<std::string> text;
                          if (panel && !panel->textFields().empty()) text = panel->textFields().front().text;
                          completion(std::move(text));
                      }});
    alert->addAction({buttonLabel("Cancel"), platform::AlertActionStyle::Default,
                      [completion] { completion(std::nullopt); }});
    present(alert, [completion] { completion(std::nullopt); });
}
