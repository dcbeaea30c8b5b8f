// The model's own views drawn by the real display in front of the web view.
#include <gtk/gtk.h>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "tests/e2e/E2eApp.h"

namespace {

// Builds a strip of model views (a coloured view holding a label and a button) over the newer
// engine's web view, starts the GTK display and, after each sync, checks which GTK widgets stand
// for each view and where they are laid out. A view inserted at index 0, behind the web view, is
// expected to get no widget. Text and frame changes are expected to update the same widgets in
// place. A GTK click reaches the button's action only later, on the main run loop, and hiding the
// strip takes its widgets away.
constexpr char kNewerEngine[] = "BRSWKWebViewEngine";
using ModelViewsTest = e2e::AppTest<kNewerEngine>;

TEST_F(ModelViewsTest, ViewsLabelsAndButtonsAreDrawnAtTheirFramesAndButtonsTapTheModel) {
    platform::GtkDisplay::start();
    auto root = app().harness().viewController()->view();
    auto strip = std::make_shared<platform::View>(platform::Rect{0, 600, 375, 50});
    strip->setBackgroundColor(platform::Color{0.2, 0.3, 0.8, 1});
    auto label = std::make_shared<platform::Label>(platform::Rect{10, 10, 200, 30});
    label->setText("Test <b>label</b>");
    strip->addSubview(label);
    auto button = std::make_shared<platform::Button>(platform::Rect{280, 5, 80, 40});
    button->setTitle("Close");
    int taps = 0;
    button->addAction([&] { ++taps; });
    strip->addSubview(button);
    auto behind = std::make_shared<platform::View>(platform::Rect{0, 0, 100, 100});
    behind->setBackgroundColor(platform::Color{1, 0, 0, 1});
    root->insertSubviewAtIndex(behind, 0);  // behind the web view, which covers it
    root->addSubview(strip);
    platform::GtkDisplay::sync();

    const auto fill = platform::GtkDisplay::widgetsForView(*strip);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_TRUE(GTK_IS_DRAWING_AREA(fill[0]));
    EXPECT_TRUE(e2e::laidOutAt(fill[0], {0, 600, 375, 50}));
    const auto text = platform::GtkDisplay::widgetsForView(*label);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(text[0])), "Test <b>label</b>") << "plain text, never markup";
    // The label's frame is relative to the strip, so its origin of 10, 10 inside a strip at 0, 600
    // lands at 10, 610 in the window.
    EXPECT_TRUE(e2e::laidOutAt(text[0], {10, 610, -1, -1}));
    EXPECT_TRUE(platform::GtkDisplay::widgetsForView(*behind).empty());

    // Changes are followed in place; a click taps the model's button on the main run loop.
    label->setText("changed");
    // Moving the strip must reuse the widget found above, so `fill` is compared whole after the
    // sync.
    strip->setFrame(platform::Rect{0, 500, 375, 50});
    platform::GtkDisplay::sync();
    EXPECT_EQ(platform::GtkDisplay::widgetsForView(*strip), fill) << "the same widget, moved";
    EXPECT_TRUE(e2e::laidOutAt(fill[0], {0, 500, 375, 50}));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(text[0])), "changed");
    const auto buttons = platform::GtkDisplay::widgetsForView(*button);
    ASSERT_EQ(buttons.size(), 1u);
    gtk_button_clicked(GTK_BUTTON(buttons[0]));
    // The action is queued rather than run inside the click signal, so the count stays 0 until
    // waitFor lets the main loop turn.
    EXPECT_EQ(taps, 0) << "not inside GTK's signal";
    EXPECT_TRUE(e2e::waitFor([&] { return taps == 1; }));

    // Hidden or taken out: gone from the screen.
    strip->setHidden(true);
    // Hiding the parent strip is enough to remove the label's widget, though the label itself was
    // never hidden.
    platform::GtkDisplay::sync();
    EXPECT_TRUE(platform::GtkDisplay::widgetsForView(*label).empty());
    strip->removeFromSuperview();
    behind->removeFromSuperview();
    platform::GtkDisplay::stop();
}

}  // namespace
