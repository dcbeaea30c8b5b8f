/*
 * Puts a BridgePage behind the launched app's main web view so tests drive plugins from the page.
 */
#include "tests/support/BridgedApp.h"

BridgedApp& BridgedApp::launch(bool run) {
    app.launch();
    page = platform::SimulatedPage::of(*vc()->webView());
    page->setHoldsLoads(holdsLoads_);
    // The bridge is attached before the run loop runs, so the start page's evaluations already
    // reach it.
    bridge.attach(*page);
    if (run) app.runUntilIdle();
    return *this;
}

void BridgedApp::play(std::vector<platform::SimulatedPage::LoadEvent> events) {
    page->play(std::move(events));
    app.runUntilIdle();
}

std::shared_ptr<BRSPlugin> BridgedApp::pluginObject(const std::string& className) const {
    const auto& objects = vc()->pluginObjects();
    auto found = objects.find(className);
    return found == objects.end() ? nullptr : found->second;
}
