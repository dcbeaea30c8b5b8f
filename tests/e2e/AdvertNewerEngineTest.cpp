// The advert plugin on the newer web view, driven by a real page.
#include "tests/e2e/AdvertE2e.h"

namespace {

constexpr char kNewerEngine[] = "BRSWKWebViewEngine";
using NewerEngineAdvertTest = e2e_advert::AdvertTest<kNewerEngine>;

TEST_F(NewerEngineAdvertTest, AGamePlaysEveryAdvertAction) { e2e_advert::playTheGame(*this); }

}  // namespace
