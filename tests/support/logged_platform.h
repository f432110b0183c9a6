// A fixture for tests of drawing: the scripted platform, started before each test with every
// draw call logged, and ended after it however the test ends.
#pragma once

#include "gtest/gtest.h"
#include "platform/lifecycle.h"
#include "platform/scripted.h"

class LoggedPlatformTest : public testing::Test {
 protected:
  // A fixture that adds to this calls it first and stops when it failed (HasFatalFailure).
  void SetUp() override {
    ScriptedConfig config;
    config.logDrawCalls = true;
    EnableScriptedMode(config);
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override {
    PlatformEnd();
    DisableScriptedMode();
  }
};
