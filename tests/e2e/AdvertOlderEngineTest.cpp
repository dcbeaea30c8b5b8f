// The advert plugin on the older web view, driven by a real page.
#include "tests/e2e/AdvertE2e.h"

namespace {

constexpr char kOlderEngine[] = "BRSUIWebViewEngine";
using OlderEngineAdvertTest = e2e_advert::AdvertTest<kOlderEngine>;

TEST_F(OlderEngineAdvertTest, AGamePlaysEveryAdvertAction) { e2e_advert::playTheGame(*this); }

}  // namespace
