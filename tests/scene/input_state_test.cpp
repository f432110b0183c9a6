// The per-frame input state: sources merged into button bits, presses and holds, and a state
// that carries over from one scene to the next.
#include "scene/input_state.h"

#include <fstream>
#include <ostream>
#include <string>

#include "app/scene_loop.h"
#include "gtest/gtest.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/scene.h"
#include "support/scene_fixture.h"

namespace {

ScriptInput Keys(std::initializer_list<int> keys) {
  ScriptInput input;
  for (int key : keys) input.keys[static_cast<size_t>(key)] = 1;
  return input;
}

ScriptInput Pad(int n, int bits) {
  ScriptInput input;
  input.pads[static_cast<size_t>(n - 1)] = bits;
  return input;
}

class InputStateTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
  }
  // Starts the scripted platform; frame f of the run gets script(f).
  void Start(InputScript script) {
    ScriptedConfig config;
    config.input = std::move(script);
    EnableScriptedMode(config);
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override {
    PlatformEnd();
    DisableScriptedMode();
  }
};

struct MergeCase {
  const char* name;
  ScriptInput input;
  int32_t buttons;
};

// Test output names the case.
void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

const MergeCase kMergeCases[] = {
    {"nothing held, no pads", ScriptInput{}, 0},
    {"arrow keys", Keys({KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_UP}),
     BTN_DOWN | BTN_LEFT | BTN_RIGHT | BTN_UP},
    {"left and right together set both", Keys({KEY_LEFT, KEY_RIGHT}), BTN_LEFT | BTN_RIGHT},
    {"Z, X and C", Keys({KEY_Z, KEY_X, KEY_C}), BTN_1 | BTN_2 | BTN_3},
    {"the further keys of the table set bits 7 to 11", Keys({30, 31, 32, 16, 17}), 0xF80},
    {"pad 1 first button as Z", Pad(1, kPadButton0), BTN_1},
    {"pad 4 directions as the arrows", Pad(4, kPadDown | kPadUp), BTN_DOWN | BTN_UP},
    {"a pad's higher buttons pass through", Pad(2, 0x10 << 9), 0x2000},
    {"keys that set no bit", Keys({KEY_ESCAPE, KEY_P, KEY_F12, KEY_RETURN}), 0},
};

class MergeTest : public InputStateTest, public testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, MergesKeyboardAndPads) {
  const MergeCase& c = GetParam();
  SCOPED_TRACE(c.name);
  ScriptInput input = c.input;
  Start([input](int) { return input; });
  UpdateInput();
  EXPECT_EQ(g_buttons, c.buttons);
  for (int key = 0; key < 256; ++key) ASSERT_EQ(g_keys[key], input.keys[key]) << key;
}

INSTANTIATE_TEST_SUITE_P(Sources, MergeTest, testing::ValuesIn(kMergeCases));

TEST_F(InputStateTest, AllFourPadsAreOredTogether) {
  ScriptInput input = Keys({KEY_X});
  input.pads = {kPadLeft, kPadButton0, kPadRight, kPadButton0 << 2};
  Start([input](int) { return input; });
  UpdateInput();
  EXPECT_EQ(g_buttons, BTN_LEFT | BTN_1 | BTN_RIGHT | BTN_2 | BTN_3);
}

// Z held in frames 0, 1 and 3: pressed in frames 0 and 3 only.
TEST_F(InputStateTest, PressCountsInOneSampleOnly) {
  Start([](int frame) { return frame == 2 ? ScriptInput{} : Keys({KEY_Z}); });
  const bool expectPressed[] = {true, false, false, true};
  const bool expectHeld[] = {true, true, false, true};
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    UpdateInput();
    EXPECT_EQ(ButtonPressed(BTN_1), expectPressed[frame]);
    EXPECT_EQ((g_buttons & BTN_1) != 0, expectHeld[frame]);
    EXPECT_EQ(KeyPressed(KEY_Z), expectPressed[frame]);
    if (frame == 0) {
      UpdateInput();  // a second sample in the same frame hides the press
      EXPECT_FALSE(ButtonPressed(BTN_1));
      EXPECT_FALSE(KeyPressed(KEY_Z));
      EXPECT_EQ(g_prevKeys[KEY_Z], 1);
    }
    FlipScreen();
  }
}

// A whole run: a game is started from the title, P is held in the stage (and, if asked, in
// the title already). The stage flips its pause flag on a press of P, so the flag tells
// whether the stage saw one.
class SceneChangeTest : public InputStateTest {
 protected:
  uint8_t PausedAfterRun(bool holdPInTitle) {
    std::ofstream("hisc.sav", std::ios::binary)
        << std::string("tovrek\0\xE8\x03\0\0\0\0\0\0", 15);  // not a first play
    int stageFrom = -1;
    ScriptedConfig config;
    config.input = [&stageFrom, holdPInTitle](int frame) {
      if (scene_test::CountLog("LoadImage res/img/fire_BG.png") == 0) {
        ScriptInput input = holdPInTitle ? Keys({KEY_P}) : ScriptInput{};
        input.keys[KEY_Z] = frame % 2 == 0;
        return input;
      }
      if (stageFrom < 0) stageFrom = frame;
      return frame - stageFrom < 10 ? Keys({KEY_P}) : Keys({KEY_P, KEY_ESCAPE});
    };
    config.onFlip = [](int frame) { return frame < 2000; };
    EnableScriptedMode(config);
    if (PlatformInit() != 0) return 255;
    AppMain();
    EXPECT_EQ(scene_test::CountLog("LoadImage res/img/fire_BG.png"), 1);
    return g_paused;
  }
  scene_test::GameDir dir_{false};
};

TEST_F(SceneChangeTest, KeyHeldFromTheTitleIsNoPressInTheStage) {
  EXPECT_EQ(PausedAfterRun(true), 0);
}

TEST_F(SceneChangeTest, KeyFirstHeldInTheStageIsAPress) {
  EXPECT_EQ(PausedAfterRun(false), 1);
}

}  // namespace
