/*
 * Lays out the file fixture around a launched app and drives the app's bridge against it. The
 * constructor launches the app with the file plugin, attaches the bridge page, fills the canary
 * folder and records its snapshot, then calls reset(), which also runs between inputs. call()
 * expands shorthands, sends a command and settles until its answer arrives, and canaryUnchanged()
 * compares a fresh lstat-based snapshot with the first one.
 */
#include "tests/support/ContainerHarness.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileDescriptor.h"
#include "platform/core/FileManager.h"
#include "platform/core/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/web/SimulatedPage.h"
#include "shell/internal/BRSViewController.h"

using platform::FileManager;
using platform::Json;

namespace {

void require(bool condition, const std::string& what) {
    if (!condition) throw std::runtime_error("container harness: " + what);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text, so a replacement that contains the pattern is not
    // expanded again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

ContainerHarness::ContainerHarness(const std::function<void(AppHarness&)>& configure) {
    app_.feature("File", "BRSFile", true)
        .preference("iosExtraFileSystems", "library,library-nosync,documents,documents-nosync,cache,bundle");
    if (configure) configure(app_);
    app_.launch();
    bridge_.attach(*platform::SimulatedPage::of(*app_.viewController()->webView()));
    settle();

    // A falsy result counts as success here, and making canary/sub with intermediates also makes
    // the canary itself.
    require(!FileManager::createDirectory(canary() + "/sub", true), "no canary folder");
    writeFile(canary() + "/secret.txt", "secret");
    writeFile(canary() + "/sub/kept.txt", "kept");
    canarySnapshot_ = snapshot();

    deepPath_ = "deep";
    // With 200 levels this is "deep" plus 199 "/d", a 402-character path naming 200 folders.
    for (int i = 1; i < kDeepLevels; ++i) deepPath_ += "/d";
    for (int i = 0; i < 2100; ++i) longPath_ += i == 0 ? "a" : "/a";
    reset();
}

void ContainerHarness::reset() {
    bridge_.forgetRecords();
    if (auto page = platform::SimulatedPage::of(*app_.viewController()->webView())) page->forgetEvaluatedScripts();
    for (const auto& folder : {documents(), temporary()}) {
        for (const auto& name : FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string>{}))
            if (name != "deep" || folder != documents()) FileManager::removeItem(folder + "/" + name);
        // Clearing first matters because symlink and mkfifo fail on names that already exist; a
        // missing folder lists as empty and gets created here.
        layOut(folder);
    }
    makeDeepFolder();
}

void ContainerHarness::layOut(const std::string& folder) {
    require(!FileManager::createDirectory(folder + "/saves", true), "no folder " + folder);
    writeFile(folder + "/file.txt", "file");
    writeFile(folder + "/saves/slot.json", "{\"level\":3}");
    const std::pair<std::string, std::string> links[] = {
        {"saves", "in"},
        {canary(), "out"},
        {canary() + "/secret.txt", "out_file"},
        {canary() + "/new.txt", "dangling"},
        {"../..", "up"},
        {"loop", "loop"},
    };
    // Targets are stored as written, so "saves" and "../.." resolve from the folder holding the
    // link, and "loop" names itself.
    for (const auto& [target, name] : links)
        require(::symlink(target.c_str(), (folder + "/" + name).c_str()) == 0, "no link " + name);
    require(::mkfifo((folder + "/pipe").c_str(), 0600) == 0, "no pipe");
}

void ContainerHarness::makeDeepFolder() {
    const std::string leaf = documents() + "/" + deepPath_ + "/leaf.txt";
    if (FileManager::contentsOfFile(leaf, UINT64_MAX) == "leaf") return;
    FileManager::removeItem(documents() + "/deep");
    // Level by level from the folder above, so that no call takes the whole path.
    int folder = ::open(documents().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each parent descriptor is closed once its child is open; a failed mkdirat or openat leaves
    // -1, which ends the loop and trips the check below.
    for (int level = 0; level < kDeepLevels && folder >= 0; ++level) {
        const char* name = level == 0 ? "deep" : "d";
        const int next = ::mkdirat(folder, name, 0700) == 0
                             ? ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        ::close(folder);
        folder = next;
    }
    require(folder >= 0, "no deep folder");
    platform::Fd last(folder);
    platform::Fd file(::openat(last.get(), "leaf.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    require(file.get() >= 0 && ::write(file.get(), "leaf", 4) == 4, "no leaf file");
}

std::optional<BridgeAnswer> ContainerHarness::call(const std::string& service, const std::string& action,
                                                   Json arguments) {
    const std::string id = bridge_.exec(service, action, expand(std::move(arguments)));
    // There are at most 50 rounds, and an answer that arrives later is not waited for, which gives
    // nullopt.
    for (int round = 0; round < 50 && !bridge_.answer(id); ++round) settle();
    return bridge_.answer(id);
}

void ContainerHarness::settle() {
    app_.runUntilIdle();
    platform::waitForGlobalQueue();
    platform::PhotoLibrary::waitUntilIdle();
    // The second pass runs what the background queues posted back to the run loop.
    app_.runUntilIdle();
}

Json ContainerHarness::expand(Json value) const {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        if (text.find('$') == std::string::npos) return value;
        replaceAll(text, "$p/", "brsfile://localhost/persistent/");
        replaceAll(text, "$t/", "brsfile://localhost/temporary/");
        replaceAll(text, "$c", app_.containerPath());
        replaceAll(text, "$o", canary());
        replaceAll(text, "$d", deepPath_);
        replaceAll(text, "$l", longPath_);
    } else if (value.is_structured()) {
        // Arrays and objects are expanded element by element, and other values return unchanged.
        for (auto& item : value) item = expand(std::move(item));
    }
    return value;
}

std::string ContainerHarness::snapshot() const {
    std::string seen;
    auto describe = [&](const std::string& path, const std::string& name) {
        struct stat info {};
        // lstat describes links themselves rather than their targets, and entries that cannot be
        // read are skipped.
        if (::lstat(path.c_str(), &info) != 0) return;
        // The change time is kept because any write, rename or permission change moves it, and
        // programs cannot set it back.
        seen += name + "|" + std::to_string(info.st_mode) + "|" + std::to_string(info.st_size) + "|" +
                std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "|" +
                std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec) + "|" +
                (S_ISREG(info.st_mode) ? FileManager::contentsOfFile(path, UINT64_MAX).value_or("?") : "") + "\n";
    };
    describe(canary(), ".");
    for (const auto& name : FileManager::subpathsOfDirectory(canary()).value_or(std::vector<std::string>{}))
        describe(canary() + "/" + name, name);
    return seen;
}

bool ContainerHarness::canaryUnchanged() const { return snapshot() == canarySnapshot_; }
