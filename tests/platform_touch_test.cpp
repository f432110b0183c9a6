// Touches and clicks on the real SDL platform (dummy driver): synthetic finger and mouse events
// pushed into SDL's queue reach the game as the keys of the zone under them, in sharp and fit
// scaling and in full screen with borders.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input/touch_events.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/screen/window.h"
#include "support/test_env.h"

namespace {

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

// A finger at a drawable pixel of the window (its centre, as a fraction of the window).
void PushFinger(Uint32 type, int x, int y, SDL_FingerID finger = 1, SDL_TouchID device = 7) {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(TheWindow(), &w, &h);
  SDL_Event event{};
  event.type = type;
  event.tfinger.touchId = device;
  event.tfinger.fingerId = finger;
  event.tfinger.x = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
  event.tfinger.y = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
  SDL_PushEvent(&event);
}

void PushClick(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event event{};
  event.type = type;
  event.button.which = which;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

// The one key of interest held in this frame: Z, X, C, Enter, Up or Down; 0 for none, -1 for
// more than one.
int HeldKey() {
  int found = 0;
  for (int code : {KEY_Z, KEY_X, KEY_C, KEY_RETURN, KEY_UP, KEY_DOWN}) {
    if (IsKeyDown(code) == 0) continue;
    found = found == 0 ? code : -1;
  }
  return found;
}

TouchLayout Scene(TouchScene scene) {
  TouchLayout layout;
  layout.scene = scene;
  return layout;
}

void NextFrame() {
  ASSERT_EQ(PumpMessages(), 0);
}

class Touch : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
    SetTestEnv("SDL_AUDIODRIVER", "dummy", false);
    ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
    SetTouchLayout(Scene(TouchScene::kStage));
  }
  void TearDown() override {
    SetTouchLayout(TouchLayout{});
    PlatformEnd();
  }

  // A window of that size (or full screen) in that scaling mode.
  static void Window(int w, int h, ScalingMode scaling, bool fullscreen) {
    SetWindowFullscreen(fullscreen);
    if (!fullscreen) SDL_SetWindowSize(TheWindow(), w, h);
    int dw = 0;
    int dh = 0;
    ScalingMode now = ScalingMode::kSharp;
    ASSERT_TRUE(PictureWindow(dw, dh, now));
    if (now != scaling) ToggleScalingMode();
    NextFrame();
  }

  // The key a tap at that window pixel gives: by finger and by click, which must agree.
  static int Tap(int x, int y) {
    PushFinger(SDL_FINGERDOWN, x, y);
    NextFrame();
    const int byFinger = HeldKey();
    PushFinger(SDL_FINGERUP, x, y);
    NextFrame();
    PushClick(SDL_MOUSEBUTTONDOWN, x, y);
    NextFrame();
    const int byClick = HeldKey();
    PushClick(SDL_MOUSEBUTTONUP, x, y);
    NextFrame();
    EXPECT_EQ(byFinger, byClick) << "at " << x << "," << y;
    return byFinger;
  }
};

TEST_F(Touch, PointsGiveTheirThirdsKeysAndBordersNothing) {
  struct Case {
    int w, h;
    ScalingMode scaling;
    bool fullscreen;
    int x, y;
    int key;
  };
  constexpr ScalingMode kSharp = ScalingMode::kSharp;
  constexpr ScalingMode kFit = ScalingMode::kFit;
  // Sharp 800x600: the picture at (80, 60), 640x480, borders round it. Its thirds end at
  // picture x 213 and 426.
  // Fit 800x600: the picture fills the window at 1.25x; picture x 213 spans window x 266.25 to
  // 267.5, 214 starts at 267.5, 427 at 533.75.
  // Fit 1000x600: 800x600 centred, borders of 100 at each side.
  // Full screen (the dummy display's 1024x768), sharp: the picture at (192, 144).
  const Case cases[] = {
      {800, 600, kSharp, false, 79, 300, 0},
      {800, 600, kSharp, false, 80, 300, KEY_Z},
      {800, 600, kSharp, false, 293, 300, KEY_Z},
      {800, 600, kSharp, false, 294, 300, KEY_X},
      {800, 600, kSharp, false, 506, 300, KEY_X},
      {800, 600, kSharp, false, 507, 300, KEY_C},
      {800, 600, kSharp, false, 719, 300, KEY_C},
      {800, 600, kSharp, false, 720, 300, 0},
      {800, 600, kSharp, false, 400, 59, 0},
      {800, 600, kSharp, false, 400, 60, KEY_X},
      {800, 600, kSharp, false, 400, 539, KEY_X},
      {800, 600, kSharp, false, 400, 540, 0},
      {800, 600, kFit, false, 0, 0, KEY_Z},
      {800, 600, kFit, false, 266, 300, KEY_Z},
      {800, 600, kFit, false, 268, 300, KEY_X},
      {800, 600, kFit, false, 533, 300, KEY_X},
      {800, 600, kFit, false, 534, 300, KEY_C},
      {800, 600, kFit, false, 799, 599, KEY_C},
      {1000, 600, kFit, false, 99, 300, 0},
      {1000, 600, kFit, false, 100, 300, KEY_Z},
      {1000, 600, kFit, false, 899, 300, KEY_C},
      {1000, 600, kFit, false, 900, 300, 0},
      {0, 0, kSharp, true, 191, 400, 0},
      {0, 0, kSharp, true, 192, 400, KEY_Z},
      {0, 0, kSharp, true, 405, 400, KEY_Z},
      {0, 0, kSharp, true, 406, 400, KEY_X},
      {0, 0, kSharp, true, 619, 400, KEY_C},
      {0, 0, kSharp, true, 831, 400, KEY_C},
      {0, 0, kSharp, true, 832, 400, 0},
      {0, 0, kSharp, true, 500, 143, 0},
      {0, 0, kFit, true, 0, 0, KEY_Z},
      {0, 0, kFit, true, 1023, 767, KEY_C},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    // Under wine the full-screen display is the host's, not a 1024x768 one: those rows are for
    // the systems whose test display has that size.
    if (c.fullscreen) continue;
#endif
    Window(c.w, c.h, c.scaling, c.fullscreen);
    int dw = 0;
    int dh = 0;
    ScalingMode scaling = ScalingMode::kSharp;
    ASSERT_TRUE(PictureWindow(dw, dh, scaling));
    if (c.fullscreen) {
      ASSERT_EQ(dw, 1024) << "the dummy display is 1024x768";
    }
    EXPECT_EQ(Tap(c.x, c.y), c.key)
        << c.w << "x" << c.h << (c.fullscreen ? " full screen" : "")
        << (c.scaling == kFit ? " fit" : " sharp") << " at " << c.x << "," << c.y;
  }
}

TEST_F(Touch, HeldFingersHoldAndEachNewFingerIsANewPress) {
  Window(640, 480, ScalingMode::kSharp, false);
  // A tap within one frame still reads as held in that frame, then not.
  PushFinger(SDL_FINGERDOWN, 10, 10);
  PushFinger(SDL_FINGERUP, 10, 10);
  NextFrame();
  EXPECT_EQ(HeldKey(), KEY_Z);
  NextFrame();
  EXPECT_EQ(HeldKey(), 0);

  // A finger held stays held; a second finger elsewhere presses its own key too.
  PushFinger(SDL_FINGERDOWN, 10, 10, 1);
  NextFrame();
  NextFrame();
  EXPECT_EQ(IsKeyDown(KEY_Z), 1);
  PushFinger(SDL_FINGERDOWN, 600, 10, 2);
  NextFrame();
  EXPECT_EQ(IsKeyDown(KEY_Z), 1);
  EXPECT_EQ(IsKeyDown(KEY_C), 1);
  // A third finger on the held left third: up for one frame, then held again (a new press).
  PushFinger(SDL_FINGERDOWN, 20, 20, 3);
  NextFrame();
  EXPECT_EQ(IsKeyDown(KEY_Z), 0);
  NextFrame();
  EXPECT_EQ(IsKeyDown(KEY_Z), 1);
  // Z stays held until both fingers on it let go.
  PushFinger(SDL_FINGERUP, 10, 10, 1);
  NextFrame();
  EXPECT_EQ(IsKeyDown(KEY_Z), 1);
  PushFinger(SDL_FINGERUP, 20, 20, 3);
  PushFinger(SDL_FINGERUP, 600, 10, 2);
  NextFrame();
  EXPECT_EQ(HeldKey(), 0);

  // A finger sliding into the middle third lets go of Z and presses X.
  PushFinger(SDL_FINGERDOWN, 100, 200);
  NextFrame();
  PushFinger(SDL_FINGERMOTION, 300, 200);
  NextFrame();
  EXPECT_EQ(HeldKey(), KEY_X);
  PushFinger(SDL_FINGERUP, 300, 200);
  NextFrame();

  // Losing the focus lets every finger go.
  PushFinger(SDL_FINGERDOWN, 100, 200);
  NextFrame();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&focus);
  NextFrame();
  NextFrame();
  EXPECT_EQ(HeldKey(), 0);
}

TEST_F(Touch, EventsSdlMakesFromTheOtherDeviceDoNotCountTwice) {
  Window(640, 480, ScalingMode::kSharp, false);
  // A finger and the click SDL makes from it: one press, and it ends with the finger.
  PushFinger(SDL_FINGERDOWN, 10, 10);
  PushClick(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);
  NextFrame();
  EXPECT_EQ(HeldKey(), KEY_Z);
  PushFinger(SDL_FINGERUP, 10, 10);
  NextFrame();
  EXPECT_EQ(HeldKey(), 0) << "the click made from the finger holds nothing";
  PushClick(SDL_MOUSEBUTTONUP, 10, 10, SDL_TOUCH_MOUSEID);
  // A click and the finger SDL makes from it.
  PushClick(SDL_MOUSEBUTTONDOWN, 600, 10);
  PushFinger(SDL_FINGERDOWN, 600, 10, 0, SDL_MOUSE_TOUCHID);
  NextFrame();
  EXPECT_EQ(HeldKey(), KEY_C);
  PushClick(SDL_MOUSEBUTTONUP, 600, 10);
  NextFrame();
  EXPECT_EQ(HeldKey(), 0) << "the finger made from the click holds nothing";
  PushFinger(SDL_FINGERUP, 600, 10, 0, SDL_MOUSE_TOUCHID);
  NextFrame();
}

TEST_F(Touch, PageButtonsActAtTheNextPumpAsFingersDo) {
  // A button tapped between two frames: held in the next frame even though already let go.
  QueuePageKey(KEY_P, true);
  QueuePageKey(KEY_P, false);
  EXPECT_EQ(IsKeyDown(KEY_P), 0);
  NextFrame();
  EXPECT_EQ(IsKeyDown(KEY_P), 1);
  NextFrame();
  EXPECT_EQ(IsKeyDown(KEY_P), 0);
}

TEST_F(Touch, TitleModeLineSwitchesElsewhereStartsAndSlidesChangeNothing) {
  Window(640, 480, ScalingMode::kSharp, false);
  TouchLayout title;
  title.scene = TouchScene::kTitle;
  SetTouchLayout(title);
  EXPECT_EQ(Tap(500, 400), KEY_RETURN) << "no mode line shown";
  title.modeLine = PixelRect{430, 370, 200, 68};
  title.modeLineKey = KEY_DOWN;
  SetTouchLayout(title);
  EXPECT_EQ(Tap(430, 370), KEY_DOWN);
  EXPECT_EQ(Tap(629, 437), KEY_DOWN);
  EXPECT_EQ(Tap(429, 400), KEY_RETURN);
  EXPECT_EQ(Tap(500, 438), KEY_RETURN);
  title.modeLineKey = KEY_UP;
  SetTouchLayout(title);
  EXPECT_EQ(Tap(500, 400), KEY_UP);
  // A finger that lands on the mode line and slides off does not start.
  PushFinger(SDL_FINGERDOWN, 500, 400);
  NextFrame();
  PushFinger(SDL_FINGERMOTION, 100, 100);
  NextFrame();
  EXPECT_EQ(HeldKey(), KEY_UP);
  // A new scene lets go of the fingers the old one had.
  SetTouchLayout(Scene(TouchScene::kStage));
  NextFrame();
  EXPECT_EQ(HeldKey(), 0);
  PushFinger(SDL_FINGERUP, 100, 100);
  NextFrame();
  SetTouchLayout(TouchLayout{});
  EXPECT_EQ(Tap(300, 200), 0) << "no scene, no zones";
}

}  // namespace
