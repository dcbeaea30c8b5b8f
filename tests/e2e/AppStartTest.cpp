// The app executable refuses, at once and with a message, a bundle it cannot run, and creates
// nothing anywhere when it does.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/FileManager.h"
#include "platform/core/PropertyList.h"
#include "tests/e2e/AppProcess.h"
#include "tests/support/platform/TempFolder.h"

TEST(AppStartTest, ABundleTheAppCannotRunStopsItAtOnceAndCreatesNothing) {
    TempFolder folder;
    const std::string work = folder / "work";  // every folder the app could touch lies below
    // The result of createDirectory is expected falsy here, as in the other setup calls. Making
    // work/data/inner up front means those two folders are all that may exist afterwards.
    ASSERT_FALSE(platform::FileManager::createDirectory(work + "/data/inner", true));
    const std::string dataHome = work + "/data/inner";
    const std::string errors = folder / "stderr.txt";

    // Builds a bundle folder whose Info.plist holds only the identifier when one is given. www/ is
    // made only when asked; without it the bundle folder itself is still created, so Info.plist
    // has a place.
    const auto bundle = [&](const std::string& name, const std::optional<std::string>& identifier, bool www) {
        const std::string path = folder / name;
        EXPECT_FALSE(platform::FileManager::createDirectory(path + (www ? "/www" : ""), true));
        platform::Json info = platform::Json::object();
        if (identifier) info["CFBundleIdentifier"] = *identifier;
        EXPECT_FALSE(platform::writePropertyList(path + "/Info.plist", info));
        return path;
    };
    // A bundle whose Info.plist is no regular file: the app neither waits on it nor reads on and on.
    const auto unreadableInfo = [&](const std::string& name, bool fifo) {
        // Starts from a valid bundle with www/ and then swaps its Info.plist for a FIFO or a link
        // to /dev/zero, so only the kind of that one file is wrong.
        const std::string path = bundle(name, "com.example.game", true);
        const std::string info = path + "/Info.plist";
        ::unlink(info.c_str());
        EXPECT_EQ(fifo ? ::mkfifo(info.c_str(), 0600) : ::symlink("/dev/zero", info.c_str()), 0);
        return path;
    };
    const auto infoProblem = [&](const std::string& name) {
        // The expected text uses the path exactly as passed to --bundle, so folder / name must
        // match the argument.
        return "The bundle's Info.plist cannot be read. Could not read '" + folder / name + "/Info.plist': not a regular file";
    };
    // The shared tail of the identifier message; each case puts the quoted identifier in front of
    // it.
    const std::string identifierProblem = "cannot name a folder: use letters, digits";
    struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--bundle", folder / "missing"}, "brisel: No bundle folder at " + folder / "missing"},
        {{"--bundle", bundle("no-www", "com.example.game", false)}, "has no www/ folder"},
        {{"--bundle", bundle("up", "../..", true)}, "\"../..\" " + identifierProblem},
        {{"--bundle", bundle("slash", "a/b", true), "--home", work + "/home"}, "\"a/b\" " + identifierProblem},
        {{"--bundle", bundle("empty", "", true)}, "\"\" " + identifierProblem},
        {{"--bundle", bundle("control", "a\nb", true)}, "\"a\\nb\" " + identifierProblem},  // shown escaped
        {{"--bundle", unreadableInfo("fifo", true)}, infoProblem("fifo")},
        {{"--bundle", unreadableInfo("zero", false)}, infoProblem("zero")},
    };
    // Each case points XDG_DATA_HOME into work, so any folder the app made for its data would show
    // up below work.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        e2e::AppProcessRun run;
        run.arguments = c.arguments;
        run.outputFile = errors;
        run.dataHome = dataHome;
        const auto outcome = e2e::runAppProcess(run);
        // 1 means the app exited normally with failure; a killed or unstarted app leaves -1.
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
        // After every case work still holds only data/inner with nothing inside. This holds even
        // in the slash case, where --home also points below work.
        EXPECT_EQ(platform::FileManager::contentsOfDirectory(work), std::vector<std::string>{"data"});
        EXPECT_EQ(platform::FileManager::contentsOfDirectory(work + "/data"), std::vector<std::string>{"inner"});
        EXPECT_EQ(platform::FileManager::contentsOfDirectory(dataHome), std::vector<std::string>{});
    }
}
