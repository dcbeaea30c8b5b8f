/*
 * Tests applyAdNetworkScenario, which reads a JSON object and applies it to the simulated device,
 * the simulated ad network, the simulated consent service and the stored consent status. It
 * returns nullopt on success, or else a message that names the offending key. These targets are
 * shared singletons, so within a test a setting stays in force for later calls until a later
 * scenario replaces it. The file form adds checks on the file itself, and parseAppOptions accepts
 * the scenario path as a command-line option.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "app/AdNetworkScenario.h"
#include "app/AppMain.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/consent/SimulatedConsentService.h"
#include "platform/core/FileManager.h"
#include "platform/ui/SimulatedDevice.h"
#include "tests/support/AppHarness.h"

using namespace std::chrono_literals;
using platform::ConsentInformation;
using platform::SimulatedAdNetwork;

namespace {

TEST(AdNetworkScenarioTest, EveryKeyTakesEffect) {
    AppHarness app;
    app.launch();
    // Starts from Personalized so that storedStatus 1 can be seen to replace it with
    // NonPersonalized below.
    ConsentInformation::shared().setConsentStatus(platform::ConsentStatusPersonalized);
    // Covers every key at once. A unit lists only the keys it changes, so video-1 keeps fill true.
    // A null formLoadError reads as no error, and the reward amount is given as text.
    ASSERT_EQ(applyAdNetworkScenario(R"({
        "advertisingId": "11111111-2222-3333-4444-555555555555", "trackingEnabled": false,
        "units": {"banner-1": {"fill": false, "error": "No fill.", "loadMs": 20}, "video-1": {"loadMs": 0}},
        "reward": {"type": "gems", "amount": "2.50"},
        "player": {"closeAfterMs": 500, "watchVideo": false},
        "consent": {"inRegion": true, "updateError": "offline", "formLoadError": null, "formChoice": "error:closed",
                    "storedStatus": 1}})"),
              std::nullopt);
    auto& device = platform::SimulatedDevice::shared();
    EXPECT_EQ(device.advertisingIdentifier(), "11111111-2222-3333-4444-555555555555");
    EXPECT_FALSE(device.isAdvertisingTrackingEnabled());
    auto& network = SimulatedAdNetwork::shared();
    EXPECT_FALSE(network.unit("banner-1").fill);
    EXPECT_EQ(network.unit("banner-1").error, "No fill.");
    EXPECT_EQ(network.unit("banner-1").loadDelay, 20ms);
    EXPECT_TRUE(network.unit("video-1").fill);
    EXPECT_EQ(network.unit("video-1").loadDelay, 0ms);
    EXPECT_EQ(network.unit("other").loadDelay, 300ms) << "units not named keep the default";
    EXPECT_EQ(network.reward().type, "gems");
    // The amount is read as a decimal from "2.50" and described without its trailing zero, as
    // "2.5".
    EXPECT_EQ(network.reward().amount.description(), "2.5");
    EXPECT_EQ(network.player().closeAfter, 500ms);
    EXPECT_FALSE(network.player().watchVideo);
    const auto& consent = platform::SimulatedConsentService::shared().scenario();
    EXPECT_TRUE(consent.inRegion);
    EXPECT_EQ(consent.updateError, "offline");
    EXPECT_FALSE(consent.formLoadError);
    EXPECT_EQ(consent.formChoice, "error:closed");
    EXPECT_EQ(ConsentInformation::shared().consentStatus(), platform::ConsentStatusNonPersonalized);

    // Without storedStatus the stored value holds.
    ASSERT_EQ(applyAdNetworkScenario("{}"), std::nullopt);
    EXPECT_EQ(ConsentInformation::shared().consentStatus(), platform::ConsentStatusNonPersonalized);
    EXPECT_EQ(network.reward().amount.description(), "2.5") << "the reward is only replaced when given";
}

// Each bad scenario must return its exact message and leave everything as it was, and the tracking
// flag, true after launch, is the witness. In the last case a valid trackingEnabled comes before
// an unknown key, so the whole object is checked before any value is applied.
TEST(AdNetworkScenarioTest, AWrongFileNamesTheKeyAndChangesNothing) {
    AppHarness app;
    app.launch();
    const std::string notParsed = "the ad network scenario does not parse: parse error at line ";
    // Parse errors carry a line and a column. "{\"units\": " is 10 characters long, so the input
    // ends at column 11. In the NUL case, {"advertisingId": "a"} takes 22 characters, so the NUL
    // sits at column 23.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "the ad network scenario is not a JSON object"},
        {"{\"units\": ", notParsed + "1, column 11: syntax error while parsing value - unexpected end of input; "
                                   "expected '[', '{', or a literal"},
        {std::string(R"({"advertisingId": "a"})") + '\0' + R"({"units": []})",
         notParsed + "1, column 23: a NUL character outside a string"},
        // Control characters of the file are shown escaped.
        {"{\"units\": {\"b\\n\\u001b[31m\": {\"fil\": 0}}}", "unknown key \"units.b\\n\\u001b[31m.fil\""},
        {R"({"trackingEnabled": "no"})", "\"trackingEnabled\" must be true or false"},
        {R"({"advertisingId": 5})", "\"advertisingId\" must be a text"},
        {R"({"units": {"b": {"loadMs": -1}}})", "\"units.b.loadMs\" must be a whole number of milliseconds (0 to 86400000)"},
        {R"({"units": {"b": {"fill": 0}}})", "\"units.b.fill\" must be true or false"},
        {R"({"units": {"b": {"fil": false}}})", "unknown key \"units.b.fil\""},
        {R"({"reward": {"amount": 10}})", "\"reward.amount\" must be a text"},
        {R"({"reward": {"amount": "1e1"}})", "\"reward.amount\" must be a decimal number as text, like \"10\""},
        {R"({"player": {"closeAfterMs": 1.5}})", "\"player.closeAfterMs\" must be a whole number of milliseconds (0 to 86400000)"},
        {R"({"consent": {"formChoice": "yes"}})",
         "\"consent.formChoice\" must be \"personalized\", \"non_personalized\", \"ad_free\" or \"error:<text>\""},
        {R"({"consent": {"storedStatus": 3}})", "\"consent.storedStatus\" must be 0, 1 or 2"},
        {R"({"consent": {"updateError": false}})", "\"consent.updateError\" must be a text"},
        {R"({"consent": []})", "\"consent\" must be an object"},
        {R"({"trackingEnabled": false, "colour": 1})", "unknown key \"colour\""},
    };
    // Nested keys are named by their dotted path, such as units.b.fil. Millisecond values must be
    // whole numbers from 0 to 86400000, so -1 and 1.5 both fail.
    for (const auto& [json, message] : cases) {
        EXPECT_EQ(applyAdNetworkScenario(json), std::optional<std::string>(message)) << json;
        EXPECT_TRUE(platform::SimulatedDevice::shared().isAdvertisingTrackingEnabled()) << json;
    }
    // A file that is not a regular file, or too large, is refused without waiting or reading on.
    const std::string file = app.root() + "/scenario.json";
    // Each entry puts something at the path and returns 0 on success. writeFileAtomically reports
    // success as true, so its lambda maps that to 0. The large file has (1 << 20) + 1 = 1048577
    // bytes, one over the 1048576-byte limit. The last entry creates nothing, so no file exists
    // there.
    const std::pair<std::function<int()>, std::string> files[] = {
        {[&] { return ::mkfifo(file.c_str(), 0600); }, "not a regular file"},
        {[&] { return ::symlink("/dev/zero", file.c_str()); }, "not a regular file"},
        {[&] { return platform::FileManager::writeFileAtomically(file, std::string((1 << 20) + 1, ' ')) ? -1 : 0; },
         "larger than 1048576 bytes"},
        {[] { return 0; }, "No such file or directory"},
    };
    // Each case first unlinks the previous case's entry, because mkfifo and symlink fail when the
    // path already exists.
    for (const auto& [put, reason] : files) {
        ::unlink(file.c_str());
        ASSERT_EQ(put(), 0) << reason;
        // The reason follows the quoted path; when no file exists it is the system's own error
        // text.
        EXPECT_EQ(applyAdNetworkScenarioFile(file), "cannot read the ad network scenario: Could not read '" + file + "': " + reason);
    }
}

// parseAppOptions takes an argument count, a null-terminated argv and a bundle name. It keeps the
// value after --ad-network as the scenario path and accepts --exit-after alongside it.
TEST(AdNetworkScenarioTest, TheAppTakesTheOption) {
    std::string words[] = {"brisel", "--ad-network", "scenario.json", "--exit-after", "1"};
    // argv needs mutable char pointers, so they point into the strings' own buffers, which data()
    // returns as non-const since C++17.
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(), nullptr};
    auto options = parseAppOptions(5, argv, "bundle");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->adNetwork, "scenario.json");
}

}  // namespace
