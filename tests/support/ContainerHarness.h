#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "tests/support/WholeAppHarness.h"
#include "tests/support/BridgePage.h"

namespace platform {
class SimulatedPage;
}

// The app launched once over a real temporary container, for running real plugins on hostile input
// (fuzz programs, tests). The container holds a fixture that `reset()` lays out anew between
// inputs; next to the container lies a canary folder that no input may change. The app maps the
// service File to the file plugin; `configure` may add more to the bundle before launch.
//
// The fixture, in Documents (the root of "persistent") and tmp (the root of "temporary"):
//   file.txt, saves/slot.json    plain items
//   in -> saves                  a link that stays inside the root
//   out -> <canary>              links that lead out of the container: a folder, a file, a missing
//   out_file -> <canary>/secret.txt    file, and a climb out of the root by ".."
//   dangling -> <canary>/new.txt
//   up -> ../..
//   loop -> loop                 a link to itself
//   pipe                         a FIFO with no reader or writer
//   deep/d/d/.../d               kDeepLevels nested folders, the last holding leaf.txt
// The "root" file system is left out, so that no input can reach the machine's own files.
//
// Text arguments may use these shorthands, expanded by `expand()` and `call()`:
//   "$p/" brsfile://localhost/persistent/   "$t/" brsfile://localhost/temporary/
//   "$c"  the container's native path       "$o"  the canary folder's native path
//   "$d"  the deep folder's path below the root ("deep/d/.../d")
//   "$l"  a path of 2,100 components, longer than the system allows
// Main thread only.
class ContainerHarness {
public:
    static constexpr int kDeepLevels = 200;

    explicit ContainerHarness(const std::function<void(AppHarness&)>& configure = {});
    ContainerHarness(const ContainerHarness&) = delete;
    ContainerHarness& operator=(const ContainerHarness&) = delete;

    // Lays the fixture out again (the deep folder only when it changed) and forgets the answers and
    // scripts the page has seen.
    void reset();
    // Sends the command to the service and waits (bounded) for its answer: nullopt when none came.
    std::optional<BridgeAnswer> call(const std::string& service, const std::string& action, platform::Json arguments);
    // Runs the run loop and the background queues until nothing is left to do (bounded).
    void settle();
    // Whether the canary folder holds exactly what it held at launch (names, contents, modification
    // and change times).
    bool canaryUnchanged() const;
    // The shorthands expanded in every text of the value, at any depth.
    platform::Json expand(platform::Json value) const;

    AppHarness& app() { return app_; }
    BridgePage& bridge() { return bridge_; }
    std::string documents() const { return app_.containerPath() + "/Documents"; }
    std::string temporary() const { return app_.containerPath() + "/tmp"; }
    std::string canary() const { return app_.root() + "/canary"; }

private:
    std::string snapshot() const;
    void layOut(const std::string& folder);
    void makeDeepFolder();

    WholeAppHarness app_;
    BridgePage bridge_;
    std::string canarySnapshot_;
    std::string deepPath_;
    std::string longPath_;
};
