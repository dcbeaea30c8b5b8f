/*
 * Keeps GTK windows in line with the UI model. start installs the alert presentation hook, runs
 * one sync at once and then re-arms a kSyncInterval timer on the main run loop that syncs again
 * while running holds. Each sync places the web view of the first window's root controller in the
 * main Surface, gives each presented non-alert controller a Surface of its own, redraws the other
 * model views on each surface's GtkModelViews layer, and closes dialogs whose panels are gone. All
 * of it lives in one process-wide State; stop tears it down as dialogs, presented surfaces, then
 * the main surface.
 */
#include "platform/web-gtk/GtkDisplay.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <gtk/gtk.h>

#include "platform/core/Bundle.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/Window.h"
#include "platform/web-gtk/GtkModelViews.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/WebView.h"

namespace platform {
namespace {

// At 50 ms the model is followed about twenty times a second, each time with a full sync pass.
constexpr auto kSyncInterval = std::chrono::milliseconds(50);

// A top-level window with a fixed layout in which the web view's widget is placed, and in front
// of it a layer on which the other views of the model are drawn.
struct Surface {
    // Owns the overlay, the fixed layout and the model layer, so destroying it takes all three
    // with it.
    GtkWidget* window = nullptr;
    // Holds at most the web view widget that show placed; show parks any other child it finds
    // here.
    GtkWidget* fixed = nullptr;
    // Draws the non-web views on the overlay layer; destroySurface resets it before the window
    // goes, so its widgets are destroyed by GtkModelViews itself.
    std::unique_ptr<GtkModelViews> models;
};

// Weak, so a surface does not keep a dismissed controller alive; an expired controller makes the
// next sync destroy the surface.
struct PresentedSurface {
    std::weak_ptr<ViewController> controller;
    Surface surface;
};

// Held by unique_ptr in State so its address, handed to the response signal, stays fixed while the
// dialogs vector grows.
struct Dialog {
    std::weak_ptr<AlertController> alert;
    GtkWidget* dialog = nullptr;
    // In the order of the panel's textFields; their texts are copied back by index when a button
    // answers.
    std::vector<GtkWidget*> entries;
};

// running gates the timer callback; timer is the id of the pending dispatchAfter, cancelled by
// stop.
struct State {
    bool running = false;
    RunLoop::TimerId timer = 0;
    Surface main;
    std::vector<PresentedSurface> presented;
    std::vector<std::unique_ptr<Dialog>> dialogs;
};

// Built on the first call, which also registers stop as a process-reset action, so a reset closes
// every window and dialog.
State& state() {
    static State* current = [] {
        registerProcessReset([] { GtkDisplay::stop(); });
        return new State();
    }();
    return *current;
}

// Empty title when there is no main bundle, no CFBundleDisplayName, or a value that is not a
// string.
std::string appTitle() {
    auto bundle = Bundle::main();
    auto name = bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName") : std::nullopt;
    return name && name->is_string() ? name->get<std::string>() : "";
}

Surface makeSurface(Size size, bool isMain) {
    Surface surface;
    surface.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(surface.window), appTitle().c_str());
    // The screen size is truncated to whole pixels: a width of 375.9 gives 375.
    gtk_window_set_default_size(GTK_WINDOW(surface.window), static_cast<int>(size.width),
                                static_cast<int>(size.height));
    // Not resizable, since the web view and model views are placed at fixed pixel positions for
    // the screen's size.
    gtk_window_set_resizable(GTK_WINDOW(surface.window), FALSE);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(surface.window), overlay);
    surface.fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(overlay), surface.fixed);
    GtkWidget* layer = gtk_fixed_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
    // Pass-through lets clicks that miss the layer's own widgets reach the web view in the fixed
    // layout underneath.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer, TRUE);
    surface.models = std::make_unique<GtkModelViews>(layer);
    if (isMain) {
        // Closing the main window terminates the simulated device on a later run-loop turn rather
        // than inside the GTK signal.
        g_signal_connect(surface.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                             dispatchMainAsync([] { SimulatedDevice::shared().terminate(); });
                             return TRUE;  // the window goes with the app
                         }),
                         nullptr);
    } else {
        // A presented screen closes when the app dismisses it.
        g_signal_connect(surface.window, "delete-event", G_CALLBACK(gtk_true), nullptr);
    }
    // Shown at once, so even a main window without a web view appears as soon as it is made.
    gtk_widget_show_all(surface.window);
    return surface;
}

// Sends every child of the surface back offscreen and destroys the surface.
void destroySurface(Surface& surface) {
    // A surface that was never made, or was already destroyed, has no window and is left as it is.
    if (!surface.window) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(surface.fixed));
    // Each child is handed to WebKitGtkBackend::park before the window is destroyed, so the web
    // view is taken out of the surface rather than destroyed along with it.
    for (GList* child = children; child; child = child->next) WebKitGtkBackend::park(GTK_WIDGET(child->data));
    g_list_free(children);
    surface.models.reset();
    gtk_widget_destroy(surface.window);
    // Resetting to an empty Surface makes the next show build a new window.
    surface = Surface{};
}

// Only WebView and LegacyWebView whose backend is a WebKitGtkBackend yield a widget; any other
// view or backend gives null.
GtkWidget* widgetOf(View& view) {
    std::shared_ptr<WebViewBackend> backend;
    if (auto* web = dynamic_cast<WebView*>(&view))
        backend = web->backend();
    else if (auto* legacy = dynamic_cast<LegacyWebView*>(&view))
        backend = legacy->backend();
    auto real = std::dynamic_pointer_cast<WebKitGtkBackend>(backend);
    return real ? real->widget() : nullptr;
}

// The first visible web view of the tree (depth first, in subview order) and its frame in the
// coordinates of the tree's root.
GtkWidget* findWebView(View& view, Point origin, Rect& frame) {
    // A hidden view hides its subtree too, so no web view under it is found.
    if (view.isHidden()) return nullptr;
    if (GtkWidget* widget = widgetOf(view)) {
        // frame is written only when a web view is found; otherwise the caller's Rect is left
        // untouched.
        frame = Rect{origin, view.frame().size};
        return widget;
    }
    for (const auto& subview : view.subviews()) {
        const Rect sub = subview->frame();
        // Origins add up down the tree: a web view at (10,20) in a subview at (0,64) of a root at
        // (0,0) gets the frame origin (10,84).
        if (GtkWidget* widget = findWebView(*subview, Point{origin.x + sub.origin.x, origin.y + sub.origin.y}, frame))
            return widget;
    }
    return nullptr;
}

// Shows the web view of `controller` (if any) in `surface`, made when first needed.
void show(const std::shared_ptr<ViewController>& controller, Surface& surface, bool isMain) {
    GtkWidget* widget = nullptr;
    Rect frame;
    // isViewLoaded is checked first, so view() is called only on a controller whose view is
    // already loaded.
    if (controller && controller->isViewLoaded()) {
        auto view = controller->view();
        const Rect root = view->frame();
        // The root's own origin is passed, so frames are in the window's coordinates, the same
        // ones the model layer uses.
        widget = findWebView(*view, root.origin, frame);
    }
    if (!surface.window) {
        // A presented screen without a web view gets no window; the main window is made even when
        // it has nothing to show.
        if (!widget && !isMain) return;
        surface = makeSurface(Screen::main().bounds().size, isMain);
    }
    // Every child other than the current web view is parked, for example a web view that was
    // replaced or hidden since the last pass.
    GList* children = gtk_container_get_children(GTK_CONTAINER(surface.fixed));
    for (GList* child = children; child; child = child->next)
        if (child->data != widget) WebKitGtkBackend::park(GTK_WIDGET(child->data));
    g_list_free(children);
    if (!widget) return;
    const int x = static_cast<int>(frame.origin.x), y = static_cast<int>(frame.origin.y);
    // When reparenting, the extra reference keeps the widget alive between its removal from the
    // old parent, which drops that parent's reference, and gtk_fixed_put.
    if (gtk_widget_get_parent(widget) != surface.fixed) {
        g_object_ref(widget);
        if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
        gtk_fixed_put(GTK_FIXED(surface.fixed), widget, x, y);
        g_object_unref(widget);
    } else {
        // Moving a child queues a new layout of the whole surface even when it stays put.
        int placedX = 0, placedY = 0;
        gtk_container_child_get(GTK_CONTAINER(surface.fixed), widget, "x", &placedX, "y", &placedY, nullptr);
        if (placedX != x || placedY != y) gtk_fixed_move(GTK_FIXED(surface.fixed), widget, x, y);
    }
    // The size request follows the model frame each pass, truncated to whole pixels.
    gtk_widget_set_size_request(widget, static_cast<int>(frame.size.width), static_cast<int>(frame.size.height));
    gtk_widget_show(widget);
}

// A panel still being presented counts as shown, so sync does not close its dialog before
// presentation completes.
bool isShown(const AlertController& alert) {
    return alert.presentingViewController() != nullptr || alert.isBeingPresented();
}

// Nulls the pointer, so a second close does nothing and sync can tell that an answered dialog is
// finished.
void closeDialog(Dialog& dialog) {
    if (dialog.dialog) gtk_widget_destroy(dialog.dialog);
    dialog.dialog = nullptr;
}

// GTK's own responses, such as those for closing, are negative; the buttons carry their action
// index from 0.
void onDialogResponse(GtkDialog*, gint response, gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    if (response < 0) return;  // closing without a button is not an answer
    std::vector<std::string> texts;
    // The texts are read now, before closeDialog destroys the entries.
    for (GtkWidget* entry : dialog->entries) texts.emplace_back(gtk_entry_get_text(GTK_ENTRY(entry)));
    // Runs on a later main run-loop turn and does nothing if the panel is gone. For example,
    // response 1 with entries holding "a" and "b" sets fields[0] to "a" and fields[1] to "b", then
    // taps button 1.
    dispatchMainAsync([alert = dialog->alert, texts = std::move(texts), index = static_cast<std::size_t>(response)] {
        auto panel = alert.lock();
        if (!panel) return;
        auto& fields = panel->textFields();
        for (std::size_t i = 0; i < fields.size() && i < texts.size(); ++i) fields[i].text = texts[i];
        panel->tapButton(index);
    });
    // The Dialog stays in state().dialogs with a null widget; the next sync erases it.
    closeDialog(*dialog);
}

void showAlert(const std::shared_ptr<AlertController>& alert) {
    auto dialog = std::make_unique<Dialog>();
    dialog->alert = alert;
    GtkWidget* widget = gtk_dialog_new();
    dialog->dialog = widget;
    gtk_window_set_title(GTK_WINDOW(widget), alert->title().value_or("").c_str());
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    // Made transient for the main window only when that window exists; otherwise the dialog stands
    // alone.
    if (state().main.window) gtk_window_set_transient_for(GTK_WINDOW(widget), GTK_WINDOW(state().main.window));
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(widget));
    if (alert->title()) {
        GtkWidget* title = gtk_label_new(nullptr);
        // The title is escaped, so characters that mean something in markup show literally inside
        // the bold tags.
        gchar* markup = g_markup_printf_escaped("<b>%s</b>", alert->title()->c_str());
        gtk_label_set_markup(GTK_LABEL(title), markup);
        g_free(markup);
        gtk_container_add(GTK_CONTAINER(content), title);
    }
    if (alert->message()) {
        GtkWidget* message = gtk_label_new(alert->message()->c_str());  // plain text, never markup
        gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
        gtk_container_add(GTK_CONTAINER(content), message);
    }
    for (const auto& field : alert->textFields()) {
        GtkWidget* entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), field.text.c_str());
        if (field.placeholder) gtk_entry_set_placeholder_text(GTK_ENTRY(entry), field.placeholder->c_str());
        gtk_container_add(GTK_CONTAINER(content), entry);
        dialog->entries.push_back(entry);
    }
    const auto& actions = alert->actions();
    for (std::size_t i = 0; i < actions.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(widget), actions[i].title.c_str(), static_cast<gint>(i));
    // Returning TRUE refuses closing from the window frame, so the dialog stays until a button is
    // clicked or the app dismisses the panel.
    g_signal_connect(widget, "delete-event", G_CALLBACK(gtk_true), nullptr);
    // dialog.get() stays valid because state().dialogs owns the Dialog until sync or stop removes
    // it, and its widget is destroyed before that.
    g_signal_connect(widget, "response", G_CALLBACK(onDialogResponse), dialog.get());
    gtk_widget_show_all(widget);
    state().dialogs.push_back(std::move(dialog));
}

// Re-arms itself after each pass. stop cancels the pending id, and the running check ends a
// callback that already fired.
void schedule() {
    auto& current = state();
    current.timer = dispatchAfter(kSyncInterval, [] {
        if (!state().running) return;
        GtkDisplay::sync();
        schedule();
    });
}

}  // namespace

// A second start while running does nothing. The first sync runs at once rather than after one
// interval.
void GtkDisplay::start() {
    auto& current = state();
    if (current.running) return;
    current.running = true;
    // From now on, presented alert panels become GTK dialogs through showAlert.
    AlertController::setPresentationHook([](const std::shared_ptr<AlertController>& alert) { showAlert(alert); });
    sync();
    schedule();
}

void GtkDisplay::stop() {
    auto& current = state();
    if (!current.running) return;
    current.running = false;
    // Cancelled first, so no further sync runs against surfaces that are being torn down.
    RunLoop::main().cancel(current.timer);
    for (auto& dialog : current.dialogs) closeDialog(*dialog);
    current.dialogs.clear();
    for (auto& presented : current.presented) destroySurface(presented.surface);
    current.presented.clear();
    destroySurface(current.main);
}

bool GtkDisplay::isRunning() { return state().running; }

// Searches the main surface, then the presented ones in order; the first surface that draws the
// view wins.
std::vector<GtkWidget*> GtkDisplay::widgetsForView(const View& view) {
    auto& current = state();
    if (current.main.models)
        if (auto widgets = current.main.models->widgetsFor(view); !widgets.empty()) return widgets;
    for (const auto& presented : current.presented)
        if (presented.surface.models)
            if (auto widgets = presented.surface.models->widgetsFor(view); !widgets.empty()) return widgets;
    return {};
}

void GtkDisplay::sync() {
    auto& current = state();
    // The app's own window is the first shown; windows shown after it (to present from) stay
    // below what they present.
    const auto windows = Application::shared().windows();
    // windows.front() is taken as the app's window; with no windows, root is null.
    const auto window = windows.empty() ? nullptr : windows.front();
    auto root = window ? window->rootViewController() : nullptr;
    // show runs even without a root, so the main window exists and any stale web view in it is
    // parked.
    show(root, current.main, true);

    // Presented screens, window by window in the order of each presentation stack; alert panels
    // are dialogs.
    std::vector<std::shared_ptr<ViewController>> stack;
    for (const auto& shown : windows) {
        const auto bottom = shown->rootViewController();
        for (auto controller = bottom ? bottom->presentedViewController() : nullptr; controller;
             controller = controller->presentedViewController()) {
            // Alert controllers are left out here; the presentation hook gives them dialogs
            // instead of surfaces.
            if (!std::dynamic_pointer_cast<AlertController>(controller)) stack.push_back(controller);
        }
    }
    // A surface whose controller has expired or is in no stack is destroyed. erase_if keeps the
    // order of the rest.
    std::erase_if(current.presented, [&](PresentedSurface& presented) {
        auto controller = presented.controller.lock();
        if (controller && std::find(stack.begin(), stack.end(), controller) != stack.end()) return false;
        destroySurface(presented.surface);
        return true;
    });
    // New presentations are appended in stack order; existing ones are shown again so their web
    // view follows frame changes.
    for (const auto& controller : stack) {
        auto it = std::find_if(current.presented.begin(), current.presented.end(),
                               [&](const PresentedSurface& p) { return p.controller.lock() == controller; });
        if (it == current.presented.end()) {
            current.presented.push_back(PresentedSurface{controller, {}});
            it = current.presented.end() - 1;
        }
        show(controller, it->surface, false);
    }

    // The other views of the model, in front of the web views: the app's window's tree on the main
    // window (without the screens shown in windows of their own), each such screen's on its own.
    std::vector<const View*> ownWindows;
    for (const auto& presented : current.presented) {
        auto controller = presented.controller.lock();
        // Skips a controller that has expired or whose view is not loaded, and a surface that was
        // never made because its screen has no web view.
        if (!controller || !controller->isViewLoaded() || !presented.surface.models) continue;
        auto view = controller->view();
        ownWindows.push_back(view.get());
        // Drawn at the view's own frame origin, matching the coordinates findWebView gave its web
        // view. The view is remembered so the main window's pass leaves it out.
        presented.surface.models->sync(*view, view->frame().origin);
    }
    if (current.main.models) {
        if (window) {
            // Views are skipped by address, so a presented view found in the window's tree is left
            // out along with its subtree.
            current.main.models->sync(*window, Point{}, [&](const View& view) {
                return std::find(ownWindows.begin(), ownWindows.end(), &view) != ownWindows.end();
            });
        } else {
            // With no window there is nothing to draw, so every model widget on the main surface
            // is destroyed.
            current.main.models->clear();
        }
    }

    // Dialogs of panels the app dismissed itself.
    std::erase_if(current.dialogs, [](const std::unique_ptr<Dialog>& dialog) {
        // A dialog is kept only while its widget exists and its panel is alive and still shown.
        // Answered dialogs, which have a null widget, and panels the app dismissed are closed and
        // removed.
        auto alert = dialog->alert.lock();
        if (dialog->dialog && alert && isShown(*alert)) return false;
        closeDialog(*dialog);
        return true;
    });
}

}  // namespace platform
