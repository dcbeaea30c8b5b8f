/*
 * Builds a throwaway app on the simulated platform. The constructor resets process state and
 * installs a manual clock, and the fluent setters only record what the bundle will hold. launch()
 * writes the bundle under the temporary root, installs bundle and container through prepare(),
 * runs the queued beforeLaunch steps and starts the application with the delegate from
 * makeDelegate(). The destructor clears the delegate, process state and clock before deleting the
 * folder.
 */
#include "tests/support/AppHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/Process.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Url.h"
#include "platform/ui/Application.h"
#include "shell/BRSAppDelegate.h"
#include "shell/internal/BRSViewController.h"

// Parent folders are created first so nested www paths such as "js/app.js" can be written; binary
// mode keeps the content byte for byte.
void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

AppHarness::AppHarness() : root_(makeTemporaryFolder()), clock_(std::make_shared<platform::ManualClock>()) {
    platform::resetProcessState();
    platform::setClock(clock_);
    info_ = {{"CFBundleIdentifier", "org.example.test"},
             {"CFBundleExecutable", "TestApp"},
             {"CFBundleVersion", "1.0"},
             {"CFBundleDisplayName", "Test App"}};
    www_["index.html"] = "<html><body>index</body></html>";
}

AppHarness::~AppHarness() {
    platform::Application::shared().setDelegate(nullptr);
    platform::resetProcessState();
    platform::setClock(nullptr);
    removeFolder(root_);
}

AppHarness& AppHarness::config(const std::string& widgetBody) {
    // Clearing configText_ makes the later call win: configText() then config() writes the
    // generated file, while config() then configText() writes the given text, since writeBundle()
    // prefers configText_.
    configBody_ = widgetBody;
    configText_.reset();
    return *this;
}

AppHarness& AppHarness::configText(const std::string& wholeFile) {
    configText_ = wholeFile;
    return *this;
}

AppHarness& AppHarness::noConfig() {
    // With both empty, writeBundle() writes no config.xml at all; by default configBody_ holds ""
    // and an empty widget is written.
    configBody_.reset();
    configText_.reset();
    return *this;
}

AppHarness& AppHarness::preference(const std::string& name, const std::string& value) {
    // Preferences accumulate in call order and go before the features and the body inside the
    // generated widget; configText() ignores them.
    preferences_ += "<preference name=\"" + name + "\" value=\"" + value + "\"/>\n";
    return *this;
}

AppHarness& AppHarness::feature(const std::string& service, const std::string& className, bool onload) {
    // For example feature("Device", "BRSDevice", true) adds a feature named Device with an
    // ios-package param "BRSDevice" and an onload param "true".
    features_ += "<feature name=\"" + service + "\"><param name=\"ios-package\" value=\"" + className + "\"/>" +
                 (onload ? "<param name=\"onload\" value=\"true\"/>" : "") + "</feature>\n";
    return *this;
}

AppHarness& AppHarness::info(const std::string& key, platform::Json value) {
    info_[key] = std::move(value);
    return *this;
}

AppHarness& AppHarness::www(const std::string& relativePath, const std::string& content) {
    www_[relativePath] = content;
    return *this;
}

AppHarness& AppHarness::removeWww(const std::string& relativePath) {
    // The entry stays with an empty value, so writeBundle() skips it; this also drops the default
    // index.html and works for a path never added.
    www_[relativePath].reset();
    return *this;
}

void AppHarness::writeBundle() {
    const std::string bundle = bundlePath();
    std::filesystem::create_directories(bundle + "/www");
    if (configText_) {
        writeFile(bundle + "/config.xml", *configText_);
    } else if (configBody_) {
        writeFile(bundle + "/config.xml", "<?xml version='1.0' encoding='utf-8'?>\n<widget>\n" + preferences_ + features_ +
                                              *configBody_ + "</widget>\n");
    }
    platform::writePropertyList(bundle + "/Info.plist", info_);
    for (const auto& [path, content] : www_)
        if (content) writeFile(bundle + "/www/" + path, *content);
}

AppHarness& AppHarness::beforeLaunch(std::function<void()> step) {
    beforeLaunch_.push_back(std::move(step));
    return *this;
}

AppHarness& AppHarness::launch() {
    // A second launch() returns at once, without rewriting the bundle or rerunning the steps.
    if (launched_) return *this;
    launched_ = true;
    writeBundle();
    // prepare() runs before the steps, so test classes register after the shell's.
    prepare();
    for (auto& step : beforeLaunch_) step();
    platform::Application::shared().launch([this] { return makeDelegate(); });
    return *this;
}

void AppHarness::prepare() {
    platform::Bundle::setMain(bundlePath());
    platform::AppContainer::setCurrent(std::make_shared<platform::AppContainer>(containerPath()));
    registerShellClasses();
}

std::shared_ptr<platform::ApplicationDelegate> AppHarness::makeDelegate() { return std::make_shared<BRSAppDelegate>(); }

std::string AppHarness::wwwUrl(const std::string& relativePath) const {
    return platform::Url::fileUrl(bundlePath() + "/www/" + relativePath).absoluteString();
}

platform::SimulatedDevice& AppHarness::device() { return platform::SimulatedDevice::shared(); }

std::shared_ptr<BRSAppDelegate> AppHarness::appDelegate() const {
    // nullptr when there is no delegate or it is not a BRSAppDelegate.
    return std::dynamic_pointer_cast<BRSAppDelegate>(platform::Application::shared().delegate());
}

std::shared_ptr<BRSViewController> AppHarness::viewController() const {
    auto delegate = appDelegate();
    return delegate ? delegate->viewController() : nullptr;
}
