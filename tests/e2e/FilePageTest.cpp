// A game page keeps its saves through the file service: the app itself on the real engine, run
// twice on the same home folder.
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileManager.h"
#include "tests/e2e/AppProcess.h"
#include "tests/e2e/E2eApp.h"

// Last: the window system's names clash with the code's.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

using platform::Json;

// Asks every top-level window of process `pid` on the test's display to close, as a user closing
// it would (the window system's delete request); false when it has none yet.
bool closeWindowsOf(pid_t pid) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const Atom pidProperty = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = XDefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
    bool closed = false;
    for (unsigned i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidProperty, 0, 1, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data && format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            closed = true;
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    XFlush(display);
    return closed;
}

// Runs the app on the bundle and home folder until its page has reported (`mark` in its output)
// and the user has then closed its window, and gives what it wrote on stdout and stderr; nullopt
// when it had to be stopped.
std::optional<std::string> runApp(const std::string& bundle, const std::string& home, const std::string& output,
                                  const std::string& mark) {
    e2e::AppProcessRun run;
    run.arguments = {"--bundle", bundle, "--home", home};
    run.outputFile = output;
    run.withStdout = true;
    run.limit = std::chrono::seconds(120);
    run.endMark = mark;
    run.endApp = closeWindowsOf;
    auto result = e2e::runAppProcess(run);
    if (result.killed) return std::nullopt;
    return std::move(result.output);
}

// The JSON the page reported after `marker`, or null.
Json reported(const std::string& output, const std::string& marker) {
    const auto at = output.find(marker);
    if (at == std::string::npos) return nullptr;
    const auto end = output.find('\n', at);
    return platform::parseJson(output.substr(at + marker.size(), end - at - marker.size())).value_or(nullptr);
}

TEST(FilePageTest, SavesSurviveARestartAndTemporaryFilesDoNot) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    const std::string root = makeTemporaryFolder();
    const std::string bundle = root + "/bundle", home = root + "/home";
    writeFile(bundle + "/config.xml", e2e::readSourceFile("app/config.xml"));
    writeFile(bundle + "/Info.plist", e2e::readSourceFile("app/Info.plist"));
    writeFile(bundle + "/www/brisel.js", e2e::readSourceFile("app/www/brisel.js"));
    writeFile(bundle + "/www/index.html", e2e::readSourceFile("tests/e2e/file-page/index.html"));

    const auto first = runApp(bundle, home, root + "/first.log", "FILES ");
    ASSERT_TRUE(first) << "the first run did not end";
    const Json run = reported(*first, "FILES FIRST ");
    ASSERT_TRUE(run.is_object()) << *first;
    EXPECT_EQ(run["fileSystem"], "persistent");
    EXPECT_EQ(run["folder"], "/saves/");
    EXPECT_EQ(run["written"], 25);
    EXPECT_EQ(run["text"], "{\"level\":3,\"name\":\"Zo\xC3\xA9\"}");
    EXPECT_EQ(run["bytesOk"], true);
    EXPECT_EQ(run["dataUrl"], "data:application/json;base64,eyJsZXZlbCI6MywibmFtZSI6Ilpvw6kifQ==");
    EXPECT_EQ(run["binaryString"], Json({250, 251, 252, 253, 254, 255}));
    EXPECT_EQ(run["entries"], Json({"bytes.bin", "slot1.json"}));
    EXPECT_EQ(run["size"], 25);
    EXPECT_EQ(run["moved"], "temporary/moved.json");
    EXPECT_EQ(run["movedText"], run["text"]);
    EXPECT_EQ(run["removedError"], 1);
    EXPECT_EQ(run["rootRemoval"], 6);
    EXPECT_EQ(run["picture"], "3x2");  // the older web view shows it from its brsfile URL
    EXPECT_EQ(platform::FileManager::contentsOfFile(home + "/Documents/saves/slot1.json", UINT64_MAX).value_or(""),
              run["text"].get<std::string>());

    const auto second = runApp(bundle, home, root + "/second.log", "FILES ");
    ASSERT_TRUE(second) << "the second run did not end";
    const Json again = reported(*second, "FILES SECOND ");
    ASSERT_TRUE(again.is_object()) << *second;
    EXPECT_EQ(again["save"], run["text"]);
    EXPECT_EQ(again["temporaryError"], 1);
    EXPECT_EQ(again["picture"], "3x2");
    removeFolder(root);
}

// The canary's content and modification time.
std::string stateOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return platform::FileManager::contentsOfFile(path, UINT64_MAX).value_or("missing") + "@" + std::to_string(info.st_mtim.tv_sec) +
           "." + std::to_string(info.st_mtim.tv_nsec);
}

// A page that uses links planted in its container leading out of it, overlong paths and names
// that could name another item, on either web-view kind: it gets the error answers, the app stays
// up, and the file the links point to stays as it was.
void runHostilePage(const std::string& engine) {
    const std::string root = makeTemporaryFolder();
    const std::string bundle = root + "/bundle", home = root + "/home", canary = root + "/canary";
    std::string config = e2e::readSourceFile("app/config.xml");
    if (!engine.empty()) {
        const auto close = config.rfind("</widget>");
        config.insert(close, "<preference name=\"BriselWebViewEngine\" value=\"" + engine + "\"/>\n");
    }
    writeFile(bundle + "/config.xml", config);
    writeFile(bundle + "/Info.plist", e2e::readSourceFile("app/Info.plist"));
    writeFile(bundle + "/www/brisel.js", e2e::readSourceFile("app/www/brisel.js"));
    writeFile(bundle + "/www/index.html", e2e::readSourceFile("tests/e2e/file-page/hostile.html"));
    writeFile(canary + "/secret.txt", "secret");
    writeFile(home + "/Documents/a", "plain a");
    ASSERT_EQ(::symlink(canary.c_str(), (home + "/Documents/lnk").c_str()), 0);
    ASSERT_EQ(::symlink((canary + "/secret.txt").c_str(), (home + "/Documents/lnk_file").c_str()), 0);
    const std::string before = stateOf(canary + "/secret.txt");

    const auto output = runApp(bundle, home, root + "/run.log", "HOSTILE ");
    ASSERT_TRUE(output) << "the run did not end";
    const Json run = reported(*output, "HOSTILE ");
    ASSERT_TRUE(run.is_object()) << *output;
    EXPECT_EQ(run["reads"], Json({1, 1, 1}));
    EXPECT_EQ(run["changes"], Json({2, 2, 2, 2}));
    EXPECT_EQ(run["long"], Json({1, 3, 1, 1, 1, 9}));
    EXPECT_EQ(run["hash"], Json({"/a#b.txt", "a#b.txt", "plain a"}));
    EXPECT_EQ(run["question"], 5);
    EXPECT_EQ(run["ontoRoot"], 9);
    // The older kind serves brsfile URLs (a missing file is a 404 with no type); the newer kind
    // serves none.
    if (engine.empty())
        EXPECT_EQ(run["fetched"], Json({"404 null", "404 null", "404 null", "200 */*"}));
    else
        EXPECT_EQ(run["fetched"], Json({"failed", "failed", "failed", "failed"}));
    EXPECT_EQ(stateOf(canary + "/secret.txt"), before);
    EXPECT_EQ(platform::FileManager::contentsOfFile(home + "/Documents/a#b.txt", UINT64_MAX).value_or(""), "hash");
    EXPECT_FALSE(platform::FileManager::fileExists(canary + "/made.txt"));
    EXPECT_TRUE(platform::FileManager::isExcludedFromBackup(home + "/Documents/NoCloud"));
    removeFolder(root);
}

TEST(FilePageTest, HostilePathsOnTheOlderKind) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    runHostilePage("");
}

TEST(FilePageTest, HostilePathsOnTheNewerKind) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    runHostilePage("BRSWKWebViewEngine");
}

}  // namespace
