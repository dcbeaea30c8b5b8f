#include "tests/support/BridgedApp.h"


BridgedApp& BridgedApp::launch(bool run) {
    app.launch();
    page = platform::SimulatedPage::of(*vc()->webView());
    bridge.attach(*page);
    if (run) app.runUntilIdle();
    return *this;
}

std::shared_ptr<BRSPlugin> BridgedApp::pluginObject(const std::string& className) const {
    const auto& objects = vc()->pluginObjects();
    auto found = objects.find(className);
    return found == objects.end() ? nullptr : found->second;
}
