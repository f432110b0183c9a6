// The scene loop: which scenes run, first play, and when the best scores are written.
#include "app/scene_loop.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "drawing/image_store.h"
#include "gtest/gtest.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "settings/volume_settings.h"
#include "support/scene_fixture.h"

namespace {

using Bytes = std::string;
using scene_test::ReadFile;

// Each visit loads its background first.
int TitleVisits() {
  return scene_test::CountLog("LoadImage res/img/title_bg.png");
}
int StageVisits() {
  return scene_test::CountLog("LoadImage res/img/fire_BG.png");
}

ScriptInput Holding(std::initializer_list<int> keys) {
  ScriptInput input;
  for (int key : keys) input.keys[static_cast<size_t>(key)] = 1;
  return input;
}

// Runs AppMain on the scripted platform; the script sees the visits so far.
class SceneLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
  }
  void Run(InputScript script) {
    ScriptedConfig config;
    config.input = std::move(script);
    // A loop that never ends is a failure, not a hang.
    config.onFlip = [](int frame) { return frame < 5000; };
    EnableScriptedMode(config);
    ASSERT_EQ(PlatformInit(), 0);
    AppMain();
    PlatformEnd();
    frames_ = ScriptFrame();
  }
  void TearDown() override { DisableScriptedMode(); }

  scene_test::GameDir dir_{false};
  int frames_ = 0;
};

TEST_F(SceneLoopTest, EscOnTheTitleEndsTheLoopWithoutAStage) {
  Run([](int frame) { return frame >= 10 ? Holding({KEY_ESCAPE}) : ScriptInput{}; });
  EXPECT_LT(frames_, 5000);
  EXPECT_EQ(TitleVisits(), 1);
  EXPECT_EQ(StageVisits(), 0);
  EXPECT_EQ(g_nextScene, SCENE_EXIT);
  EXPECT_EQ(g_firstPlay, 1);
  EXPECT_FALSE(std::filesystem::exists("hisc.sav"));  // nothing to save: best 0
}

TEST_F(SceneLoopTest, TitleToStageAndBackToAFreshTitle) {
  // The wider form, which a save turns into the written form: so a rewrite shows.
  std::ofstream("hisc.sav", std::ios::binary) << Bytes("tovrekXY\0\xE8\x03\0\0\x05\0\0\0", 17);
  Run([](int frame) {
    if (StageVisits() == 0) return frame % 2 == 0 ? Holding({KEY_Z}) : ScriptInput{};
    // A tap of F12 leaves the stage for the title (held, it would keep the fade at its start).
    if (TitleVisits() == 1) return frame % 100 == 0 ? Holding({KEY_F12}) : ScriptInput{};
    return Holding({KEY_ESCAPE});
  });
  EXPECT_LT(frames_, 5000);
  EXPECT_EQ(TitleVisits(), 2);
  EXPECT_EQ(StageVisits(), 1);
  EXPECT_EQ(g_firstPlay, 0);
  EXPECT_EQ(g_hiscore[MODE_NORMAL], 1000);
  EXPECT_EQ(g_hiscore[MODE_EXTRA], 5);
  EXPECT_EQ(ReadFile("hisc.sav"), Bytes("tovrek\0\xE8\x03\0\0\x05\0\0\0\0\0", 17));
}

// A game that raises a best saves it when it ends, before the title comes back (a page can be
// closed, a program killed, at any moment after); one that raises none leaves the file alone.
struct RaisedBest {
  int32_t normal, extra;  // the bests the game leaves, or 0 where it raises none
  Bytes atTitle;          // hisc.sav when the title shows again
};
class SceneLoopBestTest : public SceneLoopTest, public testing::WithParamInterface<RaisedBest> {};

TEST_P(SceneLoopBestTest, AGameThatRaisesABestSavesItBeforeTheTitle) {
  std::ofstream("hisc.sav", std::ios::binary) << Bytes("tovrek\0\x05\0\0\0\x09\0\0\0", 15);
  std::optional<Bytes> atTitle;
  Run([&](int frame) {
    if (StageVisits() == 0) return frame % 2 == 0 ? Holding({KEY_Z}) : ScriptInput{};
    if (TitleVisits() == 1) {
      // As a miss that ends the game raises the mode's best.
      if (GetParam().normal) g_hiscore[MODE_NORMAL] = GetParam().normal;
      if (GetParam().extra) g_hiscore[MODE_EXTRA] = GetParam().extra;
      return frame % 100 == 0 ? Holding({KEY_F12}) : ScriptInput{};
    }
    if (!atTitle) atTitle = ReadFile("hisc.sav");
    return Holding({KEY_ESCAPE});
  });
  EXPECT_EQ(TitleVisits(), 2);
  EXPECT_EQ(atTitle, GetParam().atTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Bests, SceneLoopBestTest,
    testing::Values(RaisedBest{7, 0, Bytes("tovrek\0\x07\0\0\0\x09\0\0\0", 15)},
                    RaisedBest{0, 11, Bytes("tovrek\0\x05\0\0\0\x0B\0\0\0", 15)},
                    RaisedBest{0, 0, Bytes("tovrek\0\x05\0\0\0\x09\0\0\0", 15)}),
    [](const testing::TestParamInfo<RaisedBest>& info) {
      return info.param.normal ? "Normal" : info.param.extra ? "Extra" : "None";
    });

// A volume changed by the time a game ends is in config.ini when the title shows again; one left
// as it was is not written.
TEST_F(SceneLoopTest, AVolumeChangedByAGameEndIsSavedBeforeTheTitle) {
  std::optional<Bytes> atTitle;
  const int32_t wav = g_wavVolume;
  Run([&](int frame) {
    if (StageVisits() == 0) return frame % 2 == 0 ? Holding({KEY_Z}) : ScriptInput{};
    if (TitleVisits() == 1) {
      g_wavVolume = 64;  // as the volume keys set it
      return frame % 100 == 0 ? Holding({KEY_F12}) : ScriptInput{};
    }
    if (!atTitle) atTitle = ReadFile("config.ini");
    return Holding({KEY_ESCAPE});
  });
  g_wavVolume = wav;
  ASSERT_TRUE(atTitle.has_value());
  EXPECT_NE(atTitle->find("Wav=64"), std::string::npos) << *atTitle;
  EXPECT_EQ(atTitle->find("Music"), std::string::npos) << *atTitle;
}

// A scene's pictures are released when its visit ends: the stage loads without the title's,
// and the title comes back without the stage's.
TEST_F(SceneLoopTest, EachVisitHoldsOnlyItsOwnPictures) {
  scene_test::GameDir pictures(true);
  bool stageSawTitle = false, stageSawOwn = false, titleSawStage = false;
  Run([&](int frame) {
    const bool title = FindImage("res/img/title_bg.png") >= 0;
    const bool stage = FindImage("res/img/fire_BG.png") >= 0;
    if (StageVisits() == 0) return frame % 2 == 0 ? Holding({KEY_Z}) : ScriptInput{};
    if (TitleVisits() == 1) {
      stageSawTitle = stageSawTitle || title;
      stageSawOwn = stageSawOwn || stage;
      return frame % 100 == 0 ? Holding({KEY_F12}) : ScriptInput{};
    }
    titleSawStage = titleSawStage || stage;
    return frame % 100 == 0 ? Holding({KEY_ESCAPE}) : ScriptInput{};
  });
  EXPECT_EQ(TitleVisits(), 2);
  EXPECT_TRUE(stageSawOwn);
  EXPECT_FALSE(stageSawTitle);
  EXPECT_FALSE(titleSawStage);
}

TEST_F(SceneLoopTest, FirstPlayEndsWhenAGameStarts) {
  Run([](int frame) {
    if (StageVisits() == 0) return frame % 2 == 0 ? Holding({KEY_Z}) : ScriptInput{};
    return Holding({KEY_ESCAPE});
  });
  EXPECT_EQ(StageVisits(), 1);
  EXPECT_EQ(TitleVisits(), 1);  // Esc in the stage ends the program, not the stage only
  EXPECT_EQ(g_firstPlay, 0);
  EXPECT_FALSE(std::filesystem::exists("hisc.sav"));  // the game was cut short: best still 0
}

TEST_F(SceneLoopTest, DamagedSaveIsReportedOnceAndTheRunIsAFirstPlay) {
  std::ofstream("hisc.sav", std::ios::binary) << "Tovrek";
  Run([](int frame) { return frame >= 3 ? Holding({KEY_ESCAPE}) : ScriptInput{}; });
  EXPECT_EQ(scene_test::CountLog("MessageBox 予期しないファイル形式です。"), 1);
  EXPECT_EQ(g_firstPlay, 1);
  EXPECT_FALSE(std::filesystem::exists("hisc.sav"));
}

TEST_F(SceneLoopTest, ZeroNormalBestLeavesTheFileAsItWas) {
  const Bytes file("tovrekXY\0\0\0\0\0\x2C\x01\0\0", 17);
  std::ofstream("hisc.sav", std::ios::binary) << file;
  Run([](int frame) { return frame >= 3 ? Holding({KEY_ESCAPE}) : ScriptInput{}; });
  EXPECT_EQ(g_firstPlay, 0);
  EXPECT_EQ(g_hiscore[MODE_EXTRA], 300);
  EXPECT_EQ(ReadFile("hisc.sav"), file);
}

TEST_F(SceneLoopTest, ClosingTheWindowEndsTheLoop) {
  Run([](int frame) {
    ScriptInput input;
    input.closeWindow = frame >= 5;
    return input;
  });
  EXPECT_EQ(TitleVisits(), 1);
  EXPECT_EQ(g_nextScene, SCENE_EXIT);
}

}  // namespace
