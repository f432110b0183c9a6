// The title scene run whole in scripted mode: loading, fades, the menu, the how-to page, the
// mode switch, the best-score digits, Esc and the window closing.
#include "title/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "platform/touch.h"
#include "scene/fade_box.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "settings/volume_settings.h"
#include "support/scene_fixture.h"

namespace {

using scene_test::CountLog;
using scene_test::DrawCallsByFrame;
using scene_test::FadeStrengths;

// CountLog compares whole log lines, so these must match the platform's entry exactly, path
// included.
const char kStartSound[] = "StartSound res/se/start.wav";
const char kChangeSound[] = "StartSound res/se/change.wav";

// The input of a single frame; a script that holds a key has to return it again for each frame.
ScriptInput Keys(std::initializer_list<int> codes) {
  ScriptInput in;
  for (int code : codes) in.keys[code] = 1;
  return in;
}

// Strengths of frames k = first..last of a fade-in or a fade-out.
std::vector<int> Fade(bool in, int first, int last) {
  std::vector<int> v;
  for (int k = first; k <= last; ++k) v.push_back(in ? FadeInParam(k) : FadeOutParam(k));
  return v;
}

// Both ends count: Slice(v, 0, 39) gives 40 values. The vector must hold more than `to` entries,
// so a test has to present enough frames first.
std::vector<int> Slice(const std::vector<int>& v, int from, int to) {
  return std::vector<int>(v.begin() + from, v.begin() + to + 1);
}

// True when the frame drew the image file with DrawImage.
bool Drew(const std::vector<DrawCall>& frame, const std::string& image) {
  // Matches the operation too: the score digits are drawn with DrawImageRegion and would not be
  // found here.
  for (const DrawCall& call : frame) {
    if (call.op == "DrawImage" && call.image == image) return true;
  }
  return false;
}

// Holds one title visit at a time. Run leaves the scripted platform up when the scene returns, so
// that a test can still read the log, the draw calls and the touch layout; the next Run or
// TearDown ends it.
class TitleTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again themselves, since gtest runs it only once per test.
  // Starting from SCENE_TITLE shows that a later SCENE_EXIT or SCENE_STAGE was set by the visit.
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
    g_wavVolume = 255;
    g_nextScene = SCENE_TITLE;
    g_stageNumber = 1;
  }
  void TearDown() override { Stop(); }

  // Runs one title visit; after maxFrames presented frames the window closes.
  void Run(InputScript input, int maxFrames) {
    // Ends the platform of the previous visit when a test runs several cases.
    Stop();
    // The flip hook keeps a reference to onFrame_, which is why it is a member and not a local of
    // this method.
    scene_test::EnableScriptedVisit(std::move(input), maxFrames, true, onFrame_);
    ASSERT_EQ(PlatformInit(), 0);
    started_ = true;
    // Cleared after PlatformInit, so that the log a test reads begins with the visit itself.
    ClearScriptLog();
    // A new scene for each visit, so that nothing such as quit carries over from the case before.
    title_ = scTitle{};
    title_.Run();
  }
  // Does nothing when no platform is up, so Run and TearDown may both call it without checking.
  void Stop() {
    if (!started_) return;
    PlatformEnd();
    DisableScriptedMode();
    started_ = false;
  }

  // TearDown ends the platform before the members are destroyed, so this folder is still the
  // current one at that point.
  scene_test::GameDir dir_{true};
  scTitle title_;
  std::function<void(int frame)> onFrame_;
  bool started_ = false;
};

// Under the loading caption only what the first frame shows is loaded; the other files that the
// visit may show follow one a frame from the second frame on, all before the fade-in ends. The
// pictures no frame of the visit can show are never loaded.
TEST_F(TitleTest, LoadsTheFirstFramesPicturesFirstAndTheRestOneAFrame) {
  struct Case {
    const char* name;
    uint8_t firstPlay, mode;
    int normalBest;
    std::vector<std::string> firstFrame;  // after res/img/
    std::vector<std::string> neverShown;  // in no frame of this visit: not loaded
  };
  // A picture in neither list is expected to load after the first frame. For the first play that
  // leaves only howto.png; for a best score of 999 it leaves none, and the sounds come next.
  const Case cases[] = {
      {"first play",
       1,
       MODE_NORMAL,
       0,
       {"title_first.png", "title_bg.png"},
       {"text/score_number.png", "title_hiscore.png", "title_down.png", "title_up.png",
        "title_bg2.png"}},
      {"first play with the second mode offered",
       1,
       MODE_NORMAL,
       1000,
       {"title_first.png", "title_bg.png"},
       {"text/score_number.png", "title_hiscore.png", "title_down.png", "title_up.png"}},
      {"a best score",
       0,
       MODE_NORMAL,
       999,
       {"text/score_number.png", "title_hiscore.png", "title_bg.png"},
       {"title_first.png", "title_down.png", "title_up.png", "title_bg2.png", "howto.png"}},
      {"the second mode offered",
       0,
       MODE_NORMAL,
       1000,
       {"text/score_number.png", "title_hiscore.png", "title_down.png", "title_bg.png"},
       {"title_first.png", "howto.png"}},
      {"in the second mode",
       0,
       MODE_EXTRA,
       1000,
       {"text/score_number.png", "title_hiscore.png", "title_up.png", "title_bg2.png"},
       {"title_first.png", "howto.png"}},
      {"in the second mode, no longer offered",
       0,
       MODE_EXTRA,
       999,
       {"text/score_number.png", "title_hiscore.png", "title_bg2.png"},
       {"title_first.png", "title_down.png", "title_up.png", "title_bg.png", "howto.png"}},
  };
  // The order in which the later pictures are expected, whatever the case.
  const std::vector<std::string> all = {
      "text/score_number.png", "title_hiscore.png", "title_first.png", "title_down.png",
      "title_up.png",          "title_bg.png",      "title_bg2.png",   "howto.png"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Differs from the 255 of SetUp, so the expected volume lines prove that the setting is
    // applied to each sound.
    g_wavVolume = 80;
    g_firstPlay = c.firstPlay;
    g_mode = c.mode;
    g_hiscore[MODE_NORMAL] = c.normalBest;
    std::vector<std::vector<std::string>> logAtFrame;
    // Each entry is a snapshot of the log so far, not only what its frame added: entry 0 shows
    // what was loaded for the first frame, entry 39 everything up to the fade-in's end.
    onFrame_ = [&](int) {
      std::vector<std::string> lines;
      for (const std::string& line : ScriptLog()) {
        if (line.rfind("Load", 0) == 0 || line.rfind("SetSound", 0) == 0 ||
            line.rfind("SetWindowTitle", 0) == 0) {
          lines.push_back(line);
        }
      }
      logAtFrame.push_back(lines);
    };
    Run(nullptr, 40);
    ASSERT_EQ(logAtFrame.size(), 40u);
    std::vector<std::string> want = {"SetWindowTitle Now loading..."};
    for (const std::string& name : c.firstFrame) want.push_back("LoadImage res/img/" + name);
    want.emplace_back("SetWindowTitle Kessaria");
    EXPECT_EQ(logAtFrame[0], want);
    // Taken before the later files are appended, so it also marks the index of the first of them.
    const size_t firstFrameLines = want.size();
    for (const std::string& name : all) {
      auto in = [&](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), name) != list.end();
      };
      if (!in(c.firstFrame) && !in(c.neverShown)) want.push_back("LoadImage res/img/" + name);
    }
    for (const char* line :
         {"LoadSound res/se/start.wav 3", "SetSoundVolume 80 res/se/start.wav",
          "LoadSound res/se/change.wav 3", "SetSoundVolume 80 res/se/change.wav"}) {
      want.emplace_back(line);
    }
    // Comparing the whole list also catches a picture from neverShown, a file loaded twice or a
    // wrong order.
    EXPECT_EQ(logAtFrame[39], want);
    // One file more at the second frame: a picture's line, or a sound's two.
    const size_t secondFrameLines =
        firstFrameLines + (want[firstFrameLines].rfind("LoadSound", 0) == 0 ? 2 : 1);
    EXPECT_EQ(logAtFrame[1],
              std::vector<std::string>(want.begin(), want.begin() + secondFrameLines));
  }
}

TEST_F(TitleTest, MenuReactsFromTheFortiethFrameAndTheStartFadesOut) {
  // Frames count from 0, so 39 is the fortieth. A press at 38 is lost; one at 39 starts the
  // fade-out, whose first step shows in frame 40.
  for (int press : {38, 39}) {
    SCOPED_TRACE(press);
    SetUp();
    Run([press](int frame) { return frame == press ? Keys({KEY_Z}) : ScriptInput{}; }, 100);
    const std::vector<int> strengths = FadeStrengths();
    EXPECT_EQ(strengths[0], 248);
    EXPECT_EQ(Slice(strengths, 0, 39), Fade(true, 1, 40));
    if (press == 38) {
      EXPECT_EQ(CountLog(kStartSound), 0);
      EXPECT_EQ(strengths[40], -1);
      EXPECT_EQ(g_nextScene, SCENE_EXIT) << "the window closed";
      continue;
    }
    EXPECT_EQ(CountLog(kStartSound), 1);
    // 40 frames of fade-in and 40 of fade-out, well short of the 100 allowed, so the scene ended
    // by itself and not by the window closing.
    ASSERT_EQ(strengths.size(), 80u) << "the scene ends with the fade-out's 40th frame";
    EXPECT_EQ(Slice(strengths, 40, 79), Fade(false, 1, 40));
    EXPECT_EQ(g_nextScene, SCENE_STAGE);
    EXPECT_EQ(g_stageNumber, 1);
  }
}

TEST_F(TitleTest, FirstPlayShowsTheHowtoPageBeforeTheGame) {
  g_firstPlay = 1;
  // High enough to offer the second mode, so the missing title_down.png and the ignored Down key
  // below are due to the first play and the running fade.
  g_hiscore[MODE_NORMAL] = 5000;
  Run(
      [](int frame) {
        if (frame == 40 || frame == 125) return Keys({KEY_Z});
        if (frame == 42) return Keys({KEY_DOWN});  // no mode switch from the how-to fade
        return ScriptInput{};
      },
      500);
  const std::vector<std::vector<DrawCall>> frames = DrawCallsByFrame();
  // The press at 40 fades out over 41 to 80, the page fades in over 81 to 120, and the press at
  // 125 fades out over 126 to 165.
  ASSERT_EQ(frames.size(), 166u);
  EXPECT_TRUE(Drew(frames[0], "res/img/title_first.png"));
  EXPECT_FALSE(Drew(frames[0], "res/img/title_hiscore.png"));
  EXPECT_FALSE(Drew(frames[0], "res/img/title_down.png"));
  // The page is drawn from the fade-out's last frame on, still fully black.
  EXPECT_TRUE(Drew(frames[79], "res/img/title_bg.png"));
  EXPECT_TRUE(Drew(frames[80], "res/img/howto.png"));
  EXPECT_FALSE(Drew(frames[80], "res/img/title_bg.png"));
  EXPECT_TRUE(Drew(frames[165], "res/img/howto.png"));
  const std::vector<int> strengths = FadeStrengths();
  EXPECT_EQ(Slice(strengths, 41, 80), Fade(false, 1, 40));
  EXPECT_EQ(Slice(strengths, 81, 120), Fade(true, 1, 40));
  EXPECT_EQ(Slice(strengths, 126, 165), Fade(false, 1, 40));
  EXPECT_EQ(CountLog(kStartSound), 2);
  EXPECT_EQ(CountLog(kChangeSound), 0);
  EXPECT_EQ(g_firstPlay, 0);
  EXPECT_EQ(g_nextScene, SCENE_STAGE);
}

TEST_F(TitleTest, HeldEnterGoesThroughTheHowtoPageToTheGame) {
  g_firstPlay = 1;
  // Neither 0 nor 1, so the check below fails if the hook never reached frame 100.
  uint8_t firstPlayAt100 = 9;
  onFrame_ = [&](int frame) {
    if (frame == 100) firstPlayAt100 = g_firstPlay;
  };
  Run([](int) { return Keys({KEY_RETURN}); }, 500);
  const std::vector<std::vector<DrawCall>> frames = DrawCallsByFrame();
  // Fade-in 0..39, out 40..79, how-to page fades in 80..119 and starts at once, out 120..159.
  ASSERT_EQ(frames.size(), 160u);
  EXPECT_TRUE(Drew(frames[80], "res/img/howto.png"));
  // Frame 100 lies within the page's fade-in, so showing the page does not by itself clear the
  // flag.
  EXPECT_EQ(firstPlayAt100, 1);
  EXPECT_EQ(g_firstPlay, 0);
  EXPECT_EQ(g_nextScene, SCENE_STAGE);
  // The menu runs again in the frame in which the last fade-out completes.
  EXPECT_EQ(CountLog(kStartSound), 3);
}

TEST_F(TitleTest, StartAndModeSwitchInOneFrameSwitchWithBothSounds) {
  g_hiscore[MODE_NORMAL] = 1000;
  g_hiscore[MODE_EXTRA] = 42;
  // Frame 39 is the first in which the menu reacts. Both keys are accepted there, but the switch
  // decides what follows the fade-out.
  Run([](int frame) { return frame == 39 ? Keys({KEY_Z, KEY_DOWN}) : ScriptInput{}; }, 125);
  EXPECT_EQ(CountLog(kStartSound), 1);
  EXPECT_EQ(CountLog(kChangeSound), 1);
  EXPECT_EQ(g_mode, MODE_EXTRA);
  EXPECT_EQ(g_nextScene, SCENE_EXIT) << "no game was started";
  const std::vector<std::vector<DrawCall>> frames = DrawCallsByFrame();
  // The fade-out covers frames 40 to 79, and the new mode's pictures appear with its last step, as
  // the how-to page does.
  EXPECT_TRUE(Drew(frames[78], "res/img/title_bg.png"));
  EXPECT_TRUE(Drew(frames[79], "res/img/title_bg2.png"));
  EXPECT_TRUE(Drew(frames[79], "res/img/title_up.png"));
  EXPECT_EQ(Slice(FadeStrengths(), 80, 119), Fade(true, 1, 40));
}

TEST_F(TitleTest, ModeSwitchNeedsAThousandPointsInTheFirstMode) {
  struct Case {
    int normalBest;
    int switches;
  };
  // The two sides of the limit: at 999 the same keys must do nothing, at 1000 they switch there
  // and back, which gives two sounds.
  for (const Case c : {Case{999, 0}, Case{1000, 2}}) {
    SCOPED_TRACE(c.normalBest);
    SetUp();
    g_hiscore[MODE_NORMAL] = c.normalBest;
    uint8_t modeAt100 = 9;
    onFrame_ = [&](int frame) {
      if (frame == 100) modeAt100 = g_mode;
    };
    Run(
        [](int frame) {
          if (frame == 42 || frame == 135) return Keys({KEY_UP});  // wrong way in each mode
          if (frame == 45) return Keys({KEY_DOWN});
          if (frame == 130) return Keys({KEY_UP});
          return ScriptInput{};
        },
        200);
    EXPECT_EQ(CountLog(kChangeSound), c.switches);
    // Sampled between the two switches, because the mode is back to normal at the end in both
    // cases.
    EXPECT_EQ(modeAt100, c.switches ? MODE_EXTRA : MODE_NORMAL);
    EXPECT_EQ(g_mode, MODE_NORMAL);
    const std::vector<int> strengths = FadeStrengths();
    if (c.switches) {
      EXPECT_EQ(Slice(strengths, 46, 85), Fade(false, 1, 40));
      EXPECT_EQ(Slice(strengths, 131, 170), Fade(false, 1, 40));
    } else {
      // After the fade-in no frame up to the last one, 199, may have a fade box, hence 160 times
      // -1.
      EXPECT_EQ(Slice(strengths, 40, 199), std::vector<int>(160, -1));
    }
  }
}

TEST_F(TitleTest, BestScoreOfTheModeAndTheHints) {
  struct Case {
    uint8_t mode;
    int normalBest, extraBest;
    std::vector<int> digitXs, digits;
    const char *background, *hint;
  };
  // Digits are listed from the ones leftwards, 40 pixels apart: 42 gives 2 at 345 and 4 at 305. A
  // best of 0 still draws one digit. The hint depends on the normal mode's best even in the extra
  // mode, so 5000 there with 999 here shows none.
  const Case cases[] = {
      {MODE_NORMAL, 12345, 0, {345, 305, 265, 225, 185}, {5, 4, 3, 2, 1}, "title_bg", "down"},
      {MODE_NORMAL, 0, 77, {345}, {0}, "title_bg", nullptr},
      {MODE_NORMAL, 999, 0, {345, 305, 265}, {9, 9, 9}, "title_bg", nullptr},
      {MODE_EXTRA, 1000, 42, {345, 305}, {2, 4}, "title_bg2", "up"},
      {MODE_EXTRA, 999, 5000, {345, 305, 265, 225}, {0, 0, 0, 5}, "title_bg2", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.mode) << " " << c.normalBest);
    SetUp();
    g_mode = c.mode;
    g_hiscore[MODE_NORMAL] = c.normalBest;
    g_hiscore[MODE_EXTRA] = c.extraBest;
    Run(nullptr, 1);
    // A copy, since the list of frames it comes from is a temporary. at() throws if no frame was
    // presented.
    const std::vector<DrawCall> frame = DrawCallsByFrame().at(0);
    std::vector<int> xs, digits;
    for (const DrawCall& call : frame) {
      if (call.image != "res/img/text/score_number.png") continue;
      EXPECT_EQ(call.op, "DrawImageRegion");
      EXPECT_EQ(call.ints[1], 375);
      xs.push_back(call.ints[0]);
      // The third number is the left edge of the part taken from the digit picture, where each
      // digit is 60 wide: 300 means a 5.
      digits.push_back(call.ints[2] / 60);
    }
    EXPECT_EQ(xs, c.digitXs);
    EXPECT_EQ(digits, c.digits);
    EXPECT_TRUE(Drew(frame, std::string("res/img/") + c.background + ".png"));
    EXPECT_TRUE(Drew(frame, "res/img/title_hiscore.png"));
    // The null check has to come first, as a std::string cannot be made from a null pointer.
    EXPECT_EQ(Drew(frame, "res/img/title_down.png"), c.hint && std::string(c.hint) == "down");
    EXPECT_EQ(Drew(frame, "res/img/title_up.png"), c.hint && std::string(c.hint) == "up");
    // A touch on the hint's line switches exactly when the hint is drawn.
    const TouchLayout& touch = CurrentTouchLayout();
    EXPECT_EQ(touch.scene, TouchScene::kTitle);
    EXPECT_EQ(touch.modeLineKey, !c.hint ? 0 : std::string(c.hint) == "down" ? KEY_DOWN : KEY_UP);
  }
}

TEST_F(TitleTest, EscOrClosingTheWindowEndsTheProgram) {
  struct Case {
    const char* name;
    bool close;
    int frames;  // presented before Run returns
    uint8_t quit;
  };
  // Both inputs begin at frame 10. Esc still lets that frame be presented, which makes 11 (0 to
  // 10); closing ends the visit with the 10 before it and leaves quit at 0.
  const Case cases[] = {
      {"Esc during the fade-in completes the frame", false, 11, 1},
      {"closing is seen after the frame before", true, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Run(
        [c](int frame) {
          ScriptInput in;
          // Held from here on; the limit of 500 frames is far off, so the input is what ends the
          // visit.
          if (frame >= 10) {
            in.keys[KEY_ESCAPE] = c.close ? 0 : 1;
            in.closeWindow = c.close;
          }
          return in;
        },
        500);
    EXPECT_EQ(ScriptFrame(), c.frames);
    EXPECT_EQ(title_.quit, c.quit);
    EXPECT_EQ(g_nextScene, SCENE_EXIT);
  }
}

}  // namespace
