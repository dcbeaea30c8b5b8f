/*
 * Runs the shell's view controller. commonInit creates the command queue and command delegate and
 * subscribes to app life-cycle notifications. viewDidLoad reads the configuration into settings
 * and a plugin map, makes the web view engine, starts the onload plugins and, once the user-agent
 * lock is granted, loads the start page or an error page. Plugins are made on first request by
 * lowercased service name, cached by class name and listed in registration order. App life-cycle
 * events refill an empty web view and send document events to the page, and teardown undoes the
 * setup.
 */
#include "shell/internal/BRSViewController.h"

#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileManager.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Regex.h"
#include "platform/core/Text.h"
#include "platform/core/UrlRequest.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"
#include "shell/BRSBridgeWire.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSLocalStorage.h"
#include "shell/BRSMainThread.h"
#include "shell/BRSNavigationPolicy.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSTimer.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSCommandDelegateImpl.h"
#include "shell/internal/BRSCommandQueue.h"
#include "shell/internal/BRSConfigParser.h"

using platform::format;
using platform::log;

namespace {

// Seconds a start-page request may take before it times out. Both the first load and the reloads
// of an empty view use it.
constexpr double kStartPageTimeout = 20.0;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The path part of a text read as a URL (query and fragment dropped); nullopt when it is no URL.
std::optional<std::string> urlPath(const std::string& text) {
    auto url = platform::Url::parse(text);
    if (!url) return std::nullopt;
    return url->path();
}

}  // namespace

// Teardown returns at once when it already ran or init never ran, so destroying such an instance
// does nothing more.
BRSViewController::~BRSViewController() { teardown(); }

void BRSViewController::init() { commonInit(); }

// ---------------------------------------------------------------------------------------------
// Shared initialisation

void BRSViewController::commonInit() {
    BRS_ASSERT_MAIN_THREAD();
    // A second init call returns here, so the queue, the delegate and the observers are made only
    // once.
    if (initialized_) return;
    // shared_from_this requires the instance to be owned by a std::shared_ptr before init is
    // called.
    auto self = sharedSelf();

    commandQueue_ = std::make_shared<BRSCommandQueue>();
    commandQueue_->initWithViewController(self);
    commandDelegate_ = std::make_shared<BRSCommandDelegateImpl>();
    commandDelegate_->initWithViewController(self);

    auto& center = platform::NotificationCenter::defaultCenter();
    // Observers hold the controller weakly, so a notification arriving after destruction does
    // nothing. The owner key is the platform::ViewController part of this object, which is the
    // same address teardown passes to removeObserver.
    std::weak_ptr<BRSViewController> weak = self;
    std::weak_ptr<const void> owner = std::static_pointer_cast<const platform::ViewController>(self);
    auto observe = [&](const std::string& name, void (BRSViewController::*handler)()) {
        center.addObserver(
            name, nullptr,
            [weak, handler](const platform::Notification&) {
                if (auto strong = weak.lock()) ((*strong).*handler)();
            },
            owner);
    };
    observe(platform::UIApplicationWillTerminateNotification, &BRSViewController::onAppWillTerminate);
    observe(platform::UIApplicationWillResignActiveNotification, &BRSViewController::onAppWillResignActive);
    observe(platform::UIApplicationDidBecomeActiveNotification, &BRSViewController::onAppDidBecomeActive);
    observe(platform::UIApplicationWillEnterForegroundNotification, &BRSViewController::onAppWillEnterForeground);
    observe(platform::UIApplicationDidEnterBackgroundNotification, &BRSViewController::onAppDidEnterBackground);

    // A missing or unusable orientation list falls back to portrait (1) inside
    // parseInterfaceOrientations.
    supportedOrientations_ =
        parseInterfaceOrientations(platform::Bundle::main()->objectForInfoDictionaryKey("UISupportedInterfaceOrientations"));
    printVersion();
    printMultitaskingInfo();
    initialized_ = true;
}

void BRSViewController::printVersion() {
    log(format("Tarvin Brisel native platform version %@ is starting.", format("%d.%d.%d", 5, 0, 1)));
}

void BRSViewController::printMultitaskingInfo() {
    bool device = platform::SimulatedDevice::shared().isMultitaskingSupported();
    auto exits = platform::Bundle::main()->objectForInfoDictionaryKey("UIApplicationExitsOnSuspend");
    // The key may hold a boolean or a number; a non-zero number counts as true.
    bool exitsOnSuspend = exits && platform::isNumber(*exits) &&
                          (exits->is_boolean() ? exits->get<bool>() : exits->get<double>() != 0);
    // The App column reads YES when the app does not exit on suspend.
    log(format("Multi-tasking -> Device: %@, App: %@", device ? "YES" : "NO", exitsOnSuspend ? "NO" : "YES"));
}

// ---------------------------------------------------------------------------------------------
// Configuration

std::optional<std::string> BRSViewController::configFilePath() const {
    // A relative name, including the default config.xml, is looked up among the main bundle's
    // resources. An absolute path is used only if it exists and is not a directory.
    std::string file = configFile_.empty() ? "config.xml" : configFile_;
    if (!file.starts_with("/")) return platform::Bundle::main()->pathForResource(file);
    if (platform::FileManager::fileExists(file) && !platform::FileManager::isDirectory(file)) return file;
    return std::nullopt;
}

void BRSViewController::parseSettingsWithParser(platform::XmlParserDelegate& delegate) {
    // A configuration file larger than this is refused like one that cannot be read.
    constexpr std::uint64_t kMaxConfigFileSize = 4 << 20;
    auto path = configFilePath();
    platform::Error error;
    configParser_ = path ? platform::XmlParser::fromFile(*path, kMaxConfigFileSize, &error) : nullptr;
    if (!configParser_) {
        if (path) log(error.description);  // there, but refused: why
        log("Failed to initialize XML parser.");
        return;
    }
    // The delegate is detached after parsing because configParser_ outlives this call, while the
    // delegate passed by loadSettings is a local that is destroyed when loadSettings returns.
    configParser_->setDelegate(&delegate);
    configParser_->parse();
    configParser_->setDelegate(nullptr);
}

void BRSViewController::loadSettings() {
    BRSConfigParser parser;
    parseSettingsWithParser(parser);
    // The parser's shared containers replace the earlier map, onload list and settings. Cached
    // instances and their order are reset below so plugins are made afresh against the new map.
    pluginsMap_ = parser.pluginsDict();
    startupPluginNames_ = parser.startupPluginNames();
    settings_ = parser.settings();
    if (wwwFolderName_.empty()) wwwFolderName_ = "www";
    // A start page set before loading wins over the content src from the file. With neither,
    // index.html is used.
    if (parser.startPage() && !parser.startPage()->empty() && startPage_.empty()) startPage_ = *parser.startPage();
    if (startPage_.empty()) startPage_ = "index.html";
    pluginObjects_.clear();
    registrationOrder_.clear();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void BRSViewController::viewDidLoad() {
    BRS_ASSERT_MAIN_THREAD();
    platform::ViewController::viewDidLoad();
    loadSettings();

    // BackupWebStorage defaults to cloud. The value is written back so later readers of the
    // settings see the one actually in use.
    auto backup = briselSettingForKey(*settings_, "BackupWebStorage");
    std::string backupType = backup ? *backup : "cloud";
    setBriselSetting(*settings_, backupType, "BackupWebStorage");
    BRSLocalStorage::fixupDatabaseLocationsWithBackupType(backupType);

    // An engine that already provides a web view is kept; otherwise one is made here.
    if (!webView()) addEngineWebView();

    // With local backup, the localstorage service is started at launch whenever the configuration
    // maps it.
    if (backupType == "local" && pluginsMap_->count("localstorage")) startupPluginNames_->push_back("localstorage");

    if (!startupPluginNames_->empty()) {
        BRSTimer::start("TotalPluginStartup");
        // A copy: creating a plugin may append to the shared list.
        const BRSStartupPluginNames names = *startupPluginNames_;
        for (const auto& name : names) {
            BRSTimer::start(name);
            // getCommandInstance creates, registers and initialises the plugin. A name missing
            // from the map is skipped silently, and a mapped class that cannot be made is logged.
            getCommandInstance(name);
            BRSTimer::stop(name);
        }
        BRSTimer::stop("TotalPluginStartup");
    }

    // The start URL is resolved here and captured by value, so the callback uses the values from
    // this point even if it runs later.
    auto startUrl = appUrl();
    std::weak_ptr<BRSViewController> weak = sharedSelf();
    BRSUserAgentUtil::acquireLock([weak, startUrl](std::int64_t token) {
        auto self = weak.lock();
        // A view controller that is gone (or torn down) loads nothing: the lock goes on at once.
        if (!self || self->tornDown_) {
            BRSUserAgentUtil::releaseLock(&token);
            return;
        }
        // The token is stored and the user agent applied before any load below is issued.
        self->setLockToken(token);
        auto engine = self->webViewEngine_;
        if (startUrl) {
            platform::UrlRequest request(*startUrl);
            request.cachePolicy = 0;
            request.timeoutInterval = kStartPageTimeout;
            if (engine) static_cast<void>(engine->loadRequest(request));
            return;
        }
        std::string message =
            format("ERROR: Start Page at '%@/%@' was not found.", self->wwwFolderName_, self->startPage_);
        log(message);
        // Without a start URL, the ErrorUrl page is loaded with the message built into its URL.
        // Without an ErrorUrl, the message is shown as inline HTML.
        if (auto errorUrl = self->errorURL()) {
            auto url = brsErrorPageUrl(*errorUrl, message, BRSErrorPageEscaping::UrlPathAllowed);
            if (url) {
                log(url->absoluteString());
                if (engine) static_cast<void>(engine->loadRequest(platform::UrlRequest(*url)));
            }
        } else if (engine) {
            static_cast<void>(engine->loadHTMLString(format("<html><body> %@ </body></html>", message), std::nullopt));
        }
    });

    auto background = briselSettingForKey(*settings_, "BackgroundColor");
    // An unset or malformed BackgroundColor passes nullopt to the view.
    if (auto view = webView()) view->setBackgroundColor(background ? colorFromColorString(*background) : std::nullopt);
}

std::shared_ptr<platform::View> BRSViewController::newBriselViewWithFrame(const platform::Rect& frame) {
    // Engine choice: BriselWebViewEngine names the wanted class. It falls back to
    // BriselDefaultWebViewEngine, and that falls back to BRSUIWebViewEngine.
    std::string defaultName = briselSettingForKey(*settings_, "BriselDefaultWebViewEngine").value_or("BRSUIWebViewEngine");
    std::string wantedName = briselSettingForKey(*settings_, "BriselWebViewEngine").value_or(defaultName);

    auto makeEngine = [&](const std::string& name) -> std::shared_ptr<BRSObject> {
        auto object = BRSClassRegistry::create(name);
        auto engine = std::dynamic_pointer_cast<BRSWebViewEngineProtocol>(object);
        // A class that is not an engine, or whose initWithFrame fails, yields null.
        if (!engine || !engine->initWithFrame(frame)) return nullptr;
        return object;
    };

    std::shared_ptr<BRSObject> engineObject;
    // An unknown wanted class goes straight to the default. A known one is replaced by the default
    // when it could not be made or reports it cannot load the app URL.
    if (BRSClassRegistry::classExists(wantedName)) {
        engineObject = makeEngine(wantedName);
        auto engine = std::dynamic_pointer_cast<BRSWebViewEngineProtocol>(engineObject);
        platform::UrlRequest probe;
        probe.url = appUrl();
        if (!engine || !engine->canLoadRequest(probe)) engineObject = makeEngine(defaultName);
    } else {
        engineObject = makeEngine(defaultName);
    }
    webViewEngine_ = std::dynamic_pointer_cast<BRSWebViewEngineProtocol>(engineObject);

    // An engine that is also a plugin is registered under wantedName. It receives the controller,
    // the command delegate and pluginInitialize like any other plugin.
    if (auto plugin = std::dynamic_pointer_cast<BRSPlugin>(engineObject)) registerPlugin(plugin, wantedName);
    return webViewEngine_ ? webViewEngine_->engineWebView() : nullptr;
}

void BRSViewController::addEngineWebView() {
    auto container = view();
    auto webView = newBriselViewWithFrame(container->bounds());
    // With no engine or no engine view, nothing is added.
    if (!webView) return;
    webView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    container->addSubview(webView);
    // Sent to the back so the controller's other subviews stay above the page.
    container->sendSubviewToBack(webView);
}

std::shared_ptr<platform::View> BRSViewController::webView() const {
    return webViewEngine_ ? webViewEngine_->engineWebView() : nullptr;
}

std::shared_ptr<BRSCommandDelegate> BRSViewController::commandDelegate() const { return commandDelegate_; }

bool BRSViewController::executeCommand(const BRSInvokedUrlCommand& command) {
    // Returns false when commonInit has not run, since the queue is created there.
    return commandQueue_ && commandQueue_->execute(command);
}

// Resolution order: a start page with a scheme is used as it is. A www folder with a scheme is
// joined with the start page. A folder naming a .bundle or .framework is opened as a bundle.
// Otherwise the start page's path is resolved through the command delegate, and any query or
// fragment is put back.
std::optional<platform::Url> BRSViewController::appUrl() {
    if (contains(startPage_, "://")) return platform::Url::parse(startPage_);
    if (contains(wwwFolderName_, "://")) return platform::Url::parse(format("%@/%@", wwwFolderName_, startPage_));
    if (contains(wwwFolderName_, ".bundle") || contains(wwwFolderName_, ".framework")) {
        auto path = platform::Bundle(wwwFolderName_).pathForResource(startPage_);
        if (!path) return std::nullopt;
        return platform::Url::fileUrl(*path);
    }
    auto path = urlPath(startPage_);
    auto found = path && commandDelegate_ ? commandDelegate_->pathForResource(*path) : std::nullopt;
    if (!found) return std::nullopt;
    auto url = platform::Url::fileUrl(*found);
    // Example: index.html?x=1#top first resolves index.html to a file URL. Then ?x=1#top is parsed
    // relative to it, giving that file URL with the query and fragment. If that parse fails, the
    // bare file URL is returned.
    auto suffixStart = startPage_.find_first_of("?#");
    if (suffixStart != std::string::npos) {
        if (auto withSuffix = platform::Url::parse(startPage_.substr(suffixStart), url)) return withSuffix;
    }
    return url;
}

std::optional<platform::Url> BRSViewController::errorURL() {
    auto setting = briselSettingForKey(*settings_, "ErrorUrl");
    if (!setting) return std::nullopt;
    // A value with a scheme is used as it is. Otherwise its path is looked up as a local resource,
    // and a missing file gives nullopt.
    if (contains(*setting, "://")) return platform::Url::parse(*setting);
    auto path = urlPath(*setting);
    auto found = path && commandDelegate_ ? commandDelegate_->pathForResource(*path) : std::nullopt;
    if (!found) return std::nullopt;
    return platform::Url::fileUrl(*found);
}

std::string BRSViewController::userAgent() {
    // The agent is built on the first call and then returned from the cache. The base comes from
    // baseUserAgent_, then OverrideUserAgent, then the original agent. Example: base X with
    // AppendUserAgent Y gives X Y.
    if (userAgent_) return *userAgent_;
    std::string base;
    if (baseUserAgent_)
        base = *baseUserAgent_;
    else if (auto override = briselSettingForKey(*settings_, "OverrideUserAgent"))
        base = *override;
    else
        base = BRSUserAgentUtil::originalUserAgent();
    auto append = briselSettingForKey(*settings_, "AppendUserAgent");
    userAgent_ = append ? format("%@ %@", base, *append) : base;
    return *userAgent_;
}

void BRSViewController::setLockToken(std::int64_t token) {
    // The token is kept in userAgentLock_ so that teardown can release it.
    userAgentLock_.hold(token);
    BRSUserAgentUtil::setUserAgent(userAgent(), token);
}

std::optional<platform::Color> BRSViewController::colorFromColorString(const std::string& text) {
    // Accepted forms, in any case: #RGB, #RRGGBB, #AARRGGBB, 0xRRGGBB and 0xAARRGGBB. Anything
    // else gives nullopt.
    if (text.empty()) return std::nullopt;
    static const auto pattern = platform::Regex::compile("^(#[0-9A-F]{3}|(0x|#)([0-9A-F]{2})?[0-9A-F]{6})$",
                                                         platform::Regex::Options{.caseInsensitive = true});
    if (!pattern || !pattern->firstMatch(text)) return std::nullopt;
    std::string hex = text;
    // Example: #1A2 becomes #11AA22, then 0x11AA22, then 0xFF11AA22. That is red 0x11, green 0xAA,
    // blue 0x22 and full alpha.
    if (hex.starts_with("#") && hex.size() == 4)
        hex = format("#%@%@%@%@%@%@", hex.substr(1, 1), hex.substr(1, 1), hex.substr(2, 1), hex.substr(2, 1),
                     hex.substr(3, 1), hex.substr(3, 1));
    for (auto pos = hex.find('#'); pos != std::string::npos; pos = hex.find('#', pos)) hex.replace(pos, 1, "0x");
    // Six-digit forms gain an opaque FF alpha byte. Eight-digit forms keep the alpha they carry in
    // the top byte.
    if (hex.starts_with("0x") && hex.size() == 8) hex = "0xFF" + hex.substr(hex.size() - 6);
    unsigned value = platform::scanHexInt(hex).value_or(0);
    return platform::Color::fromRGBA(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                                     ((value >> 24) & 0xFF) / 255.0);
}

std::vector<int> BRSViewController::parseInterfaceOrientations(const std::optional<platform::Json>& names) {
    static const std::map<std::string, int> numbers = {
        {"UIInterfaceOrientationPortrait", 1},
        {"UIInterfaceOrientationPortraitUpsideDown", 2},
        {"UIInterfaceOrientationLandscapeLeft", 4},
        {"UIInterfaceOrientationLandscapeRight", 3},
    };
    std::vector<int> result;
    if (names && names->is_array()) {
        for (const auto& name : *names) {
            if (!name.is_string()) continue;
            auto it = numbers.find(name.get<std::string>());
            if (it != numbers.end()) result.push_back(it->second);
        }
    }
    // An absent, non-array or wholly unmatched list yields {1}, so the result is never empty.
    if (result.empty()) result.push_back(1);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Plugin registry

std::shared_ptr<BRSPlugin> BRSViewController::getCommandInstance(const std::string& pluginName) {
    BRS_ASSERT_MAIN_THREAD();
    // Lookup is by lowercased service name, while instances are cached by class name. Two services
    // mapped to the same class therefore share one instance.
    auto mapped = pluginsMap_->find(platform::toLower(pluginName));
    if (mapped == pluginsMap_->end()) return nullptr;
    if (auto it = pluginObjects_.find(mapped->second); it != pluginObjects_.end()) return it->second;
    const std::string className = mapped->second;  // held: making the plugin may change the map

    auto make = [&](const std::string& name) -> std::shared_ptr<BRSPlugin> {
        auto plugin = std::dynamic_pointer_cast<BRSPlugin>(BRSClassRegistry::create(name));
        if (plugin) plugin->initWithWebViewEngine(webViewEngine_);
        return plugin;
    };
    auto plugin = make(className);
    if (!plugin) {
        auto executable = platform::Bundle::main()->executableName();
        // The second attempt prefixes the class name with the main executable's name and a dot.
        plugin = make(format("%@.%@", executable, className));
    }
    if (!plugin) {
        log(format("BRSPlugin class %@ (pluginName: %@) does not exist.", className, pluginName));
        return nullptr;
    }
    registerPlugin(plugin, className);
    return plugin;
}

void BRSViewController::registerPlugin(const std::shared_ptr<BRSPlugin>& plugin, const std::string& className) {
    BRS_ASSERT_MAIN_THREAD();
    // The plugin receives the controller and the delegate, and is stored, before pluginInitialize
    // runs. Code in pluginInitialize can therefore already reach it through getCommandInstance.
    plugin->setViewController(sharedSelf());
    plugin->setCommandDelegate(commandDelegate_);
    storePlugin(plugin, className);
    plugin->pluginInitialize();
}

void BRSViewController::storePlugin(const std::shared_ptr<BRSPlugin>& plugin, const std::string& name) {
    // Only the first store of a name appends to registrationOrder_. Storing again swaps the
    // instance but keeps its place.
    if (!pluginObjects_.count(name)) registrationOrder_.push_back(name);
    pluginObjects_[name] = plugin;
}

std::vector<std::shared_ptr<BRSPlugin>> BRSViewController::registeredPlugins() const {
    std::vector<std::shared_ptr<BRSPlugin>> plugins;
    // Names whose instance is absent or null are skipped.
    for (const auto& name : registrationOrder_) {
        auto it = pluginObjects_.find(name);
        if (it != pluginObjects_.end() && it->second) plugins.push_back(it->second);
    }
    return plugins;
}

void BRSViewController::registerPluginWithPluginName(const std::shared_ptr<BRSPlugin>& plugin,
                                                     const std::string& pluginName) {
    BRS_ASSERT_MAIN_THREAD();
    plugin->setViewController(sharedSelf());
    plugin->setCommandDelegate(commandDelegate_);
    // The plugin is stored under its own class name and the lowercased pluginName is mapped to
    // that class, so getCommandInstance(pluginName) then returns this instance.
    const std::string className = plugin->className();
    storePlugin(plugin, className);
    (*pluginsMap_)[platform::toLower(pluginName)] = className;
    plugin->pluginInitialize();
}

std::optional<std::string> BRSViewController::appURLScheme() const {
    auto types = platform::Bundle::main()->objectForInfoDictionaryKey("CFBundleURLTypes");
    // Reads the first scheme of the first CFBundleURLTypes entry. Any missing, wrongly typed or
    // empty step gives nullopt.
    if (!types || !types->is_array() || types->empty() || !(*types)[0].is_object()) return std::nullopt;
    auto schemes = (*types)[0].find("CFBundleURLSchemes");
    if (schemes == (*types)[0].end() || !schemes->is_array() || schemes->empty() || !(*schemes)[0].is_string())
        return std::nullopt;
    auto scheme = (*schemes)[0].get<std::string>();
    if (scheme.empty()) return std::nullopt;
    return scheme;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void BRSViewController::onAppWillTerminate() {
    const std::string folder = platform::temporaryDirectory();
    // Entries are deleted only when the platform confirms the folder is the app's own temporary
    // folder.
    if (!platform::AppContainer::current()->isOwnTemporaryFolder(folder)) {
        log(format("Not emptying %@: it is not the app's own temporary folder", folder));
        return;
    }
    // An unreadable folder is left alone. A failed entry is logged and the remaining ones are
    // still removed.
    auto entries = platform::FileManager::contentsOfDirectory(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        std::string path = folder + "/" + entry;
        if (auto error = platform::FileManager::removeItem(path))
            log(format("Failed to delete: %@ (error: %@)", path, error->description));
    }
}

bool BRSViewController::isUrlEmpty(const std::optional<platform::Url>& url) {
    // Null, empty and about:blank all count as no page.
    return !url || url->absoluteString().empty() || url->absoluteString() == "about:blank";
}

bool BRSViewController::checkAndReinitViewUrl() {
    auto start = appUrl();
    // Reloads the start page only when an engine exists, it shows no page and appUrl resolves. The
    // return value tells whether a load was started.
    if (!webViewEngine_ || !isUrlEmpty(webViewEngine_->URL()) || !start) return false;
    platform::UrlRequest request(*start);
    request.cachePolicy = 0;
    request.timeoutInterval = kStartPageTimeout;
    static_cast<void>(webViewEngine_->loadRequest(request));
    return true;
}

void BRSViewController::onAppWillResignActive() {
    // Each life-cycle handler refills an emptied view before sending the matching document event
    // to the page.
    checkAndReinitViewUrl();
    commandDelegate_->evalJs(BRSBridgeWire::documentEventScript("resign"), false);
}

void BRSViewController::onAppWillEnterForeground() {
    checkAndReinitViewUrl();
    commandDelegate_->evalJs(BRSBridgeWire::documentEventScript("resume"));
}

void BRSViewController::onAppDidBecomeActive() {
    checkAndReinitViewUrl();
    commandDelegate_->evalJs(BRSBridgeWire::documentEventScript("active"));
}

void BRSViewController::onAppDidEnterBackground() {
    checkAndReinitViewUrl();
    commandDelegate_->evalJs(BRSBridgeWire::documentEventScript("pause", ", null, true"), false);
}

void BRSViewController::didReceiveMemoryWarning() {
    bool pending = false;
    // The base class's memory handling runs only when no plugin reports a pending operation. Each
    // busy plugin is logged by class name, or by its map key when the class name is empty.
    for (const auto& [name, plugin] : pluginObjects_) {
        if (!plugin || !plugin->hasPendingOperation()) continue;
        log(format("Plugin '%@' has a pending operation, memory purge is delayed for didReceiveMemoryWarning.",
                   plugin->className().empty() ? name : plugin->className()));
        pending = true;
    }
    if (!pending) platform::ViewController::didReceiveMemoryWarning();
}

// ---------------------------------------------------------------------------------------------
// View events

void BRSViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // Each view event calls the base class first, then posts the matching notification.
    platform::NotificationCenter::defaultCenter().post(BRSViewWillAppearNotification);
}

void BRSViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    platform::NotificationCenter::defaultCenter().post(BRSViewDidAppearNotification);
}

void BRSViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().post(BRSViewWillDisappearNotification);
}

void BRSViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    platform::NotificationCenter::defaultCenter().post(BRSViewDidDisappearNotification);
}

void BRSViewController::viewWillLayoutSubviews() {
    platform::ViewController::viewWillLayoutSubviews();
    platform::NotificationCenter::defaultCenter().post(BRSViewWillLayoutSubviewsNotification);
}

void BRSViewController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    platform::NotificationCenter::defaultCenter().post(BRSViewDidLayoutSubviewsNotification);
}

void BRSViewController::viewWillTransitionToSize(platform::Size size, const platform::TransitionCoordinator* coordinator) {
    platform::ViewController::viewWillTransitionToSize(size, coordinator);
    // The new size travels as the notification's object.
    platform::NotificationCenter::defaultCenter().post(BRSViewWillTransitionToSizeNotification,
                                                       std::make_shared<platform::Size>(size));
}

// ---------------------------------------------------------------------------------------------
// Orientation

bool BRSViewController::supportsOrientation(int orientation) const {
    return std::find(supportedOrientations_.begin(), supportedOrientations_.end(), orientation) !=
           supportedOrientations_.end();
}

unsigned BRSViewController::supportedInterfaceOrientations() {
    unsigned mask = 0;
    // Orientations 1 to 4 set bit 1 << n, and other values are ignored. Example: {1, 3} gives
    // 0b1010, which is 10.
    for (int orientation : supportedOrientations_)
        if (orientation >= 1 && orientation <= 4) mask |= 1u << orientation;
    return mask;
}

bool BRSViewController::shouldAutorotate() { return true; }

// ---------------------------------------------------------------------------------------------
// Teardown

void BRSViewController::teardown() {
    // Returns early when already torn down or never initialised, so repeated calls, including the
    // one from the destructor, do nothing.
    if (tornDown_ || !initialized_) return;
    BRS_ASSERT_MAIN_THREAD();
    // Set first so that a user-agent lock callback arriving later sees it and releases its token
    // instead of loading a page.
    tornDown_ = true;
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const void*>(static_cast<const platform::ViewController*>(this)));
    userAgentLock_.release();
    if (commandQueue_) commandQueue_->dispose();
    // Plugins are disposed while still registered; the map and the order are cleared only
    // afterwards.
    for (auto& [name, plugin] : pluginObjects_)
        if (plugin) plugin->dispose();
    if (webViewEngine_) static_cast<void>(webViewEngine_->loadHTMLString("about:blank", std::nullopt));
    pluginObjects_.clear();
    registrationOrder_.clear();
    // The view is obtained through the engine, so it has to be removed before the engine is reset.
    if (auto view = webView()) view->removeFromSuperview();
    webViewEngine_.reset();
}
