#pragma once

#include "tests/support/AppHarness.h"

// The harness on the app's own path: the app's start-up (bundle, container and every built-in
// class of the tree) and its AppDelegate and MainViewController. For tests of the whole app; the
// program links the app library (test_app_support).
class WholeAppHarness : public AppHarness {
protected:
    void prepare() override;
    std::shared_ptr<platform::ApplicationDelegate> makeDelegate() override;
};
