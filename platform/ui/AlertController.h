#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class AlertController;

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { ActionSheet, Alert };

// One button of an alert panel.
struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void()> handler;  // may be empty
};

// A text field of an alert panel.
struct AlertTextField {
    std::string text;
    std::optional<std::string> placeholder;
};

// An alert panel: title, message, buttons in order and optional text fields. It is a view
// controller: show it with presentViewController. A tapped button runs its handler, then the
// panel is dismissed (animated).
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> make(std::optional<std::string> title, std::optional<std::string> message,
                                                 AlertControllerStyle style = AlertControllerStyle::Alert);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return style_; }

    void addAction(AlertAction action) { actions_.push_back(std::move(action)); }
    const std::vector<AlertAction>& actions() const { return actions_; }

    // The configuration runs at once on the new field (to set its text).
    void addTextField(const std::function<void(AlertTextField&)>& configure = {});
    std::vector<AlertTextField>& textFields() { return textFields_; }

    // Test hook and the real dialog's way back: the user taps button `index` (out of range: nothing).
    // Returns whether a button was tapped.
    bool tapButton(std::size_t index);

    // Learns of every alert panel as it is presented (a real dialog shows it; tests may tap it).
    using PresentationHook = std::function<void(const std::shared_ptr<AlertController>&)>;
    static void setPresentationHook(PresentationHook hook);

    void viewDidAppear(bool animated) override;

protected:
    AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style)
        : title_(std::move(title)), message_(std::move(message)), style_(style) {}

private:
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    AlertControllerStyle style_;
    std::vector<AlertAction> actions_;
    std::vector<AlertTextField> textFields_;
    bool tapped_ = false;
};

}  // namespace platform
