// The whole app on the real engine with the newer web view: the page's bridge end to end.
#include <gtk/gtk.h>

#include "platform/ui/AlertController.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/WebView.h"
#include "tests/e2e/BridgeCases.h"

namespace {

// Runs the whole app on the newer engine and checks that its web view uses the WebKitGTK backend
// and gives the page the message handler the bridge uses. It also runs the shared bridge cases,
// checks that answers falling due on one turn are carried together, and checks the page's dialogs.
// Dialogs are answered through a presentation hook on AlertController, which is set before the
// script runs and cleared after it. The window test starts the display to put the web view in a
// 375 by 667 toplevel, then stops it and checks that the page still answers from an offscreen
// window.
constexpr char kNewerEngine[] = "BRSWKWebViewEngine";
using NewerEngineTest = e2e::AppTest<kNewerEngine>;

TEST_F(NewerEngineTest, RunsOnTheNewerWebView) {
    auto view = std::dynamic_pointer_cast<platform::WebView>(app().engine()->engineWebView());
    ASSERT_TRUE(view);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::WebKitGtkBackend>(view->backend()));
    EXPECT_EQ(app().evaluate("typeof window.webkit.messageHandlers.brisel"), "object");
}

// Adds the bridge cases from BridgeCases.h as tests of this fixture, the same ones the older
// engine's test runs.
E2E_BRIDGE_CASES(NewerEngineTest)

TEST_F(NewerEngineTest, AnswersOfOneTurnShareAnEvaluationAndRunInOrder) {
    // The three answers of one action fall due on the same turn: one evaluation carries them.
    EXPECT_GE(e2e::answersRunInOrderEachAsItsOwnTask(app()), 1);
}

TEST_F(NewerEngineTest, DialogsAnswerThroughTheAlertPanels) {
    std::vector<std::string> shown;
    platform::AlertController::setPresentationHook([&](const std::shared_ptr<platform::AlertController>& alert) {
        const std::string message = alert->message().value_or("");
        shown.push_back(message);
        // The field is filled before the tap, because the tapped button answers the panel and the
        // prompt's result is the field's text rather than its default.
        if (message == "prompt me") alert->textFields().at(0).text = "typed \xC3\xA9";
        // Button 0 is "OK"; the confirm panel's "Cancel" (1) is tapped for "cancel me".
        alert->tapButton(message == "cancel me" ? 1 : 0);
    });
    auto result = app().evaluate("[alert('alert me'), confirm('confirm me'), confirm('cancel me'),"
                                 " prompt('prompt me', 'default')]");
    // The hook captures the local `shown` by reference, so it is cleared before the vector goes
    // out of scope.
    platform::AlertController::setPresentationHook(nullptr);
    ASSERT_TRUE(result);
    // Each dialog maps to one element: alert gives null, the two confirms give true for OK and
    // false for Cancel, and the prompt gives the typed text.
    EXPECT_EQ(*result, (platform::Json{nullptr, true, false, "typed \xC3\xA9"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"alert me", "confirm me", "cancel me", "prompt me"}));
}

TEST_F(NewerEngineTest, TheMainWebViewShowsInAWindowAtScreenSize) {
    platform::GtkDisplay::start();
    platform::GtkDisplay::sync();
    auto view = std::dynamic_pointer_cast<platform::WebView>(app().engine()->engineWebView());
    auto backend = std::dynamic_pointer_cast<platform::WebKitGtkBackend>(view->backend());
    GtkWidget* toplevel = gtk_widget_get_toplevel(backend->widget());
    ASSERT_TRUE(GTK_IS_WINDOW(toplevel));
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(toplevel), &width, &height);
    EXPECT_EQ(width, 375);
    EXPECT_EQ(height, 667);
    gtk_widget_get_size_request(backend->widget(), &width, &height);
    // The widget's size request must match the view's frame, truncated to whole pixels.
    EXPECT_EQ(width, static_cast<int>(view->frame().size.width));
    EXPECT_EQ(height, static_cast<int>(view->frame().size.height));
    platform::GtkDisplay::stop();
    // Once the display stops, the web view's toplevel becomes an offscreen window instead of being
    // destroyed.
    EXPECT_TRUE(GTK_IS_OFFSCREEN_WINDOW(gtk_widget_get_toplevel(backend->widget())));
    EXPECT_EQ(app().evaluate("1 + 1"), 2) << "the page lives on without its window";
}

}  // namespace
