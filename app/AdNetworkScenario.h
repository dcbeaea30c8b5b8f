#pragma once

#include <optional>
#include <string>
#include <string_view>

// The scenario of the simulated ad network and consent service, read from a JSON object (the
// app's --ad-network FILE): each service reads its own keys (AdNetworkScenarioPart,
// ConsentScenarioPart). Every key is optional:
//   "advertisingId": text, "trackingEnabled": boolean            the device's advertising facts
//   "units": {"<unit id>": {"fill": boolean, "error": text, "loadMs": whole number}}
//   "reward": {"type": text, "amount": decimal text}
//   "player": {"closeAfterMs": whole number, "watchVideo": boolean}
//   "consent": {"inRegion": boolean, "updateError": text or null, "formLoadError": text or null,
//               "formChoice": "personalized" | "non_personalized" | "ad_free" | "error:<text>",
//               "storedStatus": 0, 1 or 2}
// Applies the whole scenario, or nothing: returns a message naming the first key that is wrong
// (or that the text is no JSON object). storedStatus is written into the consent store of the
// current container, so the container must be installed first. Main thread, before launch.
std::optional<std::string> applyAdNetworkScenario(std::string_view json);
std::optional<std::string> applyAdNetworkScenarioFile(const std::string& path);
