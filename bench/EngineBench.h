#pragma once
// What the benchmarks on the real web engine share: their start on a display, the machine's load,
// the median of their rounds, the reading of the page's files and of its results.

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "bench/Rounds.h"
#include "platform/core/Json.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "tests/support/platform/TempFolder.h"

namespace bench {

// The load averages over 1, 5 and 15 minutes, as the kernel gives them.
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The processors this process may run on (a machine may give it fewer than it has).
inline int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// A page's result as the benchmarks read it: a number or a boolean; null for anything else. Takes
// the value (which may be null) and lets go of it.
inline platform::Json numberOrBoolean(JSCValue* value) {
    platform::Json json;
    if (value && jsc_value_is_number(value)) json = jsc_value_to_double(value);
    if (value && jsc_value_is_boolean(value)) json = static_cast<bool>(jsc_value_to_boolean(value));
    if (value) g_object_unref(value);
    return json;
}

// The whole file (a page's script), read as it is.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the engine's files in a new folder of this run (never in the home folder), unless the
// environment names its own, and opens the display. The folder's path, or empty (with a message
// that names `program`, the folder removed) when there is no display.
inline std::string startOnDisplay(const char* program) {
    const std::string runtime = makeTemporaryFolder();
    const auto setDefault = [](const char* name, const std::string& value) { setenv(name, value.c_str(), 0); };
    setDefault("XDG_CACHE_HOME", runtime + "/cache");
    setDefault("XDG_CONFIG_HOME", runtime + "/config");
    setDefault("XDG_DATA_HOME", runtime + "/data");
    setDefault("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (platform::openGtkDisplay()) return runtime;
    std::fprintf(stderr, "%s: no display (run it under xvfb-run -a)\n", program);
    removeFolder(runtime);
    return {};
}

}  // namespace bench
