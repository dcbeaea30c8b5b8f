// The --ad-network scenario text through the scenario reader: applied whole or not at all, and a
// refusal is one line of text with no control characters.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AdNetworkScenario.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Process.h"

namespace {

// A container of the fuzz run's own, for the stored consent a scenario may write.
const std::string& containerFolder() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string* const folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz_ad_network_scenario.XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(containerFolder()); });
        return new std::string(std::move(pattern));
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    platform::resetProcessState();  // every input starts from an empty network and device
    platform::AppContainer::setCurrent(std::make_shared<platform::AppContainer>(containerFolder()));
    if (const auto wrong = applyAdNetworkScenario(fuzz::text(data, size))) {
        for (const char c : *wrong) fuzz::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    return 0;
}
