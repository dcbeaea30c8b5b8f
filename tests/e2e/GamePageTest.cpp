// A game's page doing everything at once in the app on the real engine (the older web view, the
// default): a launch URL, a frame showing an address that is only an allowed intent, moves to
// fragments, an alert right after a command, a fetch of a bundle file, and local storage kept
// across a backup, the loss of the engine's copy and a second run on the same container.
#include <filesystem>

#include "app/RealPlatform.h"
#include "platform/core/FileManager.h"
#include "platform/core/SqliteCopy.h"
#include "platform/ui/Application.h"
#include "tests/e2e/E2eApp.h"
#include "tests/support/WholeAppHarness.h"

namespace {

namespace fs = std::filesystem;

const char* const kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Game</title></head><body>
<a id="link" href="#sec2">to the second section</a>
<iframe src="http://127.0.0.1:8765/intent"></iframe>
<div id="sec2">second</div>
<script src="brisel.js"></script>
<script>
  function say(line) { brisel.exec(null, null, 'Console', 'logLevel', ['LOG', 'game: ' + line]); }
  function handleOpenURL(url) { say('opened ' + url); }
  function backUp() {
    brisel.exec(function (m) { say('answered ' + m); }, function (e) { say('refused ' + e); },
                'localstorage', 'backup', []);
  }
  document.addEventListener('deviceready', function () {
    say('stored ' + localStorage.getItem('level'));
    localStorage.setItem('level', 'seven');
    document.getElementById('link').click();
    location.hash = 'sec3';
    fetch('levels/7.json').then(function (r) { return r.json(); })
      .then(function (level) { say('level ' + level.name); }, function (e) { say('level refused ' + e); });
    brisel.exec(function (m) { say('status bar ' + m); }, null, 'StatusBar', '_ready', []);
    setTimeout(function () { alert('right after a command'); say('alert closed'); }, 0);
  });
</script>
</body></html>
)";

const char* const kConfig = R"(<?xml version='1.0' encoding='utf-8'?>
<widget id="org.example.brisel.game" version="1.0.0">
    <content src="index.html" />
    <preference name="BackupWebStorage" value="local" />
    <allow-intent href="http://127.0.0.1:8765/*" />
    <feature name="IntentAndNavigationFilter">
        <param name="ios-package" value="BRSIntentAndNavigationFilter" />
        <param name="onload" value="true" />
    </feature>
    <feature name="localstorage"><param name="ios-package" value="BRSLocalStorage" /></feature>
    <feature name="StatusBar">
        <param name="ios-package" value="BRSStatusBar" />
        <param name="onload" value="true" />
    </feature>
    <feature name="Console"><param name="ios-package" value="BRSLogger" /></feature>
    <feature name="HandleOpenUrl">
        <param name="ios-package" value="BRSHandleOpenURL" />
        <param name="onload" value="true" />
    </feature>
</widget>
)";

// Whether the file holds the text as the engine stores it (UTF-16, little-endian).
bool holdsText(const std::string& file, const std::string& text) {
    std::string wide;
    for (char c : text) wide += {c, '\0'};
    return platform::FileManager::contentsOfFile(file, UINT64_MAX).value_or("").find(wide) != std::string::npos;
}

// Whether the database, read as one consistent state as a backup reads it, holds the text: bytes
// in its write-ahead log are not yet a state a reader sees.
bool databaseHolds(const std::string& database, const std::string& text, const std::string& scratch) {
    platform::FileManager::removeItem(scratch);
    return !platform::copySqliteDatabase(database, scratch) && holdsText(scratch, text);
}

// One run of the app on `container` (copied in before launch when given).
class AppRun {
public:
    explicit AppRun(const std::optional<std::string>& container, const std::optional<std::string>& launchUrl) {
        app_.configText(kConfig)
            .www("index.html", kPage)
            .www("levels/7.json", R"({"name": "the cave"})")
            .www("brisel.js", e2e::readSourceFile("app/www/brisel.js"))
            .beforeLaunch([this, container, launchUrl] {
                if (container)
                    fs::copy(*container, app_.containerPath(),
                             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
                platform::setClock(nullptr);
                RealPlatformOptions options;
                options.openUrl = launchUrl;
                prepareRealPlatform(options);
            });
        app_.launch();
    }

    AppHarness& app() { return app_; }
    bool saw(const std::string& line, std::chrono::milliseconds limit = e2e::kEventLimit) {
        return e2e::waitFor([&] { return app_.log().contains("game: " + line); }, limit);
    }
    void dumpLogOnFailure() {
        if (!::testing::Test::HasFailure()) return;
        for (const auto& line : app_.log().lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
    }

private:
    WholeAppHarness app_;
};

TEST(GamePageTest, EverythingAtOnceAnsweredWithoutAFreezeAndKeptAcrossRuns) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    e2e::Watchdog watchdog(std::chrono::seconds(180));
    e2e::PagePanelUser user([](const std::string&, GtkEntry*) { return 0; });
    const fs::path saved = fs::temp_directory_path() / ("game-page-" + std::to_string(::getpid()));
    fs::remove_all(saved);

    {
        AppRun first(std::nullopt, "brisel-game://level/7?from=launch");
        EXPECT_TRUE(first.saw("stored null"));
        EXPECT_TRUE(first.saw("opened brisel-game://level/7?from=launch")) << "the launch URL reaches the page";
        EXPECT_TRUE(first.saw("alert closed"));
        EXPECT_TRUE(first.saw("status bar true")) << "the command before the alert is answered";
        EXPECT_TRUE(first.saw("level the cave")) << "the page reads its bundle's files";
        EXPECT_EQ(user.messages(), (std::vector<std::string>{"right after a command"}));

        // The engine writes its copy on its own time (later on a busy machine): back up once the
        // value is in what a reader of its database sees.
        auto& log = first.app().log();
        const std::string original = first.app().containerPath() + "/Library/Caches/file__0.localstorage";
        EXPECT_TRUE(e2e::waitFor([&] { return databaseHolds(original, "seven", first.app().root() + "/seen.db"); }));
        first.app().viewController()->webViewEngine()->evaluateJavaScript("backUp()", nullptr);
        EXPECT_TRUE(first.saw("answered Backed up: localStorage database"));

        // The frame's address is not handed to the system, nothing else reaches the vote as the
        // page's, moves to fragments are no page loads, and no script of the shell's waited out
        // the page (no freeze).
        for (const auto& opened : first.app().device().openedUrls())
            EXPECT_EQ(opened.absoluteString().find("127.0.0.1"), std::string::npos) << opened.absoluteString();
        for (const auto& line : log.lines()) {
            for (const char* part : {"Internal navigation rejected", "Detected redirect", "did not answer"})
                EXPECT_EQ(line.find(part), std::string::npos) << line;
        }
        first.dumpLogOnFailure();

        platform::SimulatedDevice::shared().terminate();
        fs::copy(first.app().containerPath(), saved, fs::copy_options::recursive);
    }
    // The engine's copy is lost; the backup brings it back at the next launch.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(saved / ("Library/Caches/file__0.localstorage" + std::string(suffix)));
    {
        AppRun second(saved.string(), std::nullopt);
        EXPECT_TRUE(second.saw("stored seven"));
        second.dumpLogOnFailure();
    }
    fs::remove_all(saved);
}

}  // namespace
