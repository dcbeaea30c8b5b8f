// The older web view's pages read the container's files through the engine itself: a load whose
// links lead out of a file system's root fails as a missing file does, one whose links stay inside
// works, and what lies outside is left as it was.
#include <sys/stat.h>
#include <unistd.h>

#include "Plugins/brisel-plugin-file/BRSFile.h"
#include "platform/core/FileManager.h"
#include "tests/e2e/E2eApp.h"

namespace {

using platform::Json;

// The content and modification time of a file.
std::string stateOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return platform::FileManager::contentsOfFile(path, UINT64_MAX).value_or("missing") + "@" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

// `fileAtLaunch`: the file service starts with the app, before the page's process; else on the
// page's first call to it, while the process runs.
void checkLinkLoads(bool fileAtLaunch) {
    e2e::Watchdog watchdog;
    e2e::App app("BRSUIWebViewEngine", [&](AppHarness& harness) { harness.registerClass<BRSFile>("BRSFile").feature("File", "BRSFile", fileAtLaunch); });
    if (!app.waitForPage("window.ready")) {
        for (const auto& line : app.harness().log().lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
        FAIL() << "deviceready did not fire";
    }
    if (!fileAtLaunch) {
        app.evaluate("(function () { brisel.exec(function () { window.started = true; }, null, 'File',"
                     "  'requestAllPaths', []); return 0; })()");
        ASSERT_TRUE(app.waitForPage("window.started"));
    }

    const std::string container = app.harness().containerPath(), canary = app.harness().root() + "/canary";
    writeFile(canary + "/secret.txt", "secret");
    writeFile(container + "/Documents/kept/inside.txt", "inside");
    writeFile(container + "/Library/other.txt", "other root");
    for (const auto& [target, link] : {std::pair<std::string, std::string>{canary, "Documents/out"},
                                       {canary + "/secret.txt", "Documents/out.txt"},
                                       {"kept", "Documents/in"},
                                       {"kept/inside.txt", "Documents/in.txt"},
                                       {"../Library", "Documents/library"}})
        ASSERT_EQ(::symlink(target.c_str(), (container + "/" + link).c_str()), 0) << link;
    const std::string before = stateOf(canary + "/secret.txt");

    // Each path read with fetch and with XHR: its text, or "failed".
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"Documents/kept/inside.txt", "inside"},
        {"Documents/in/inside.txt", "inside"},
        {"Documents/in.txt", "inside"},
        {"Library/other.txt", "other root"},
        {"Documents/missing.txt", "failed"},  // what a refused load looks like
        {"Documents/out/secret.txt", "failed"},
        {"Documents/out.txt", "failed"},
        {"Documents/library/other.txt", "failed"},  // inside the container, out of its own root
    };
    Json paths = Json::array();
    for (const auto& each : cases) paths.push_back("file://" + container + "/" + each.path);
    app.evaluate("(function (urls) { window.loaded = null; var results = [];"
                 "  function viaXhr(url) { return new Promise(function (done) {"
                 "    var xhr = new XMLHttpRequest(); xhr.open('GET', url);"
                 "    xhr.onload = function () { done(xhr.responseText); };"
                 "    xhr.onerror = function () { done('failed'); }; xhr.send(); }); }"
                 "  Promise.all(urls.map(function (url) { return Promise.all(["
                 "    fetch(url).then(function (r) { return r.text(); }, function () { return 'failed'; }),"
                 "    viaXhr(url)]); })).then(function (all) { window.loaded = all; });"
                 "  return 0; })(" + paths.dump() + ")");
    ASSERT_TRUE(app.waitForPage("window.loaded"));
    const auto loaded = app.evaluate("window.loaded");
    ASSERT_TRUE(loaded && loaded->is_array() && loaded->size() == std::size(cases)) << (loaded ? loaded->dump() : "");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ((*loaded)[i], Json({cases[i].text, cases[i].text})) << cases[i].path;
    EXPECT_EQ(stateOf(canary + "/secret.txt"), before);
    EXPECT_EQ(platform::FileManager::contentsOfDirectory(canary).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"secret.txt"});
}

TEST(FileLinksTest, TheOlderKindLoadsOnlyWhatStaysInsideTheRoots) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    {
        SCOPED_TRACE("the file service starts with the app");
        checkLinkLoads(true);
    }
    SCOPED_TRACE("the file service starts on the page's first call");
    checkLinkLoads(false);
}

}  // namespace
