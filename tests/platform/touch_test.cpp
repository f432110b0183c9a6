// Touches and clicks on the real SDL platform (dummy driver): synthetic finger and mouse events
// pushed into SDL's queue reach the game as the keys of the zone under them, in sharp and fit
// scaling and in full screen with borders.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input/touch_events.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/screen/scaling.h"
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

// A picture pixel's place in the window along one axis: its first window pixel (the one before
// the picture for -1, the one after it for the picture's size, the last one for the last pixel).
int WindowPixel(int start, int size, int pictureSize, int p) {
  if (p < 0) return start - 1;
  if (p >= pictureSize) return start + size;
  if (p == pictureSize - 1) return start + size - 1;
  return start + (p * size + pictureSize - 1) / pictureSize;
}

TEST_F(Touch, PointsGiveTheirThirdsKeysAndBordersTheNearestThird) {
  struct Case {
    int w, h;
    ScalingMode scaling;
    int x, y;
    int key;
  };
  constexpr ScalingMode kSharp = ScalingMode::kSharp;
  constexpr ScalingMode kFit = ScalingMode::kFit;
  // Sharp 800x600: the picture at (80, 60), 640x480, borders round it, which belong to the
  // nearest third. Its thirds end at picture x 213 and 426.
  // Fit 800x600: the picture fills the window at 1.25x; picture x 213 spans window x 266.25 to
  // 267.5, 214 starts at 267.5, 427 at 533.75.
  // Fit 1000x600: 800x600 centred, borders of 100 at each side.
  const Case cases[] = {
      {800, 600, kSharp, 0, 300, KEY_Z},   {800, 600, kSharp, 79, 300, KEY_Z},
      {800, 600, kSharp, 80, 300, KEY_Z},  {800, 600, kSharp, 293, 300, KEY_Z},
      {800, 600, kSharp, 294, 300, KEY_X}, {800, 600, kSharp, 506, 300, KEY_X},
      {800, 600, kSharp, 507, 300, KEY_C}, {800, 600, kSharp, 719, 300, KEY_C},
      {800, 600, kSharp, 720, 300, KEY_C}, {800, 600, kSharp, 799, 599, KEY_C},
      {800, 600, kSharp, 20, 10, KEY_Z},   {800, 600, kSharp, 400, 59, KEY_X},
      {800, 600, kSharp, 400, 540, KEY_X}, {800, 600, kFit, 0, 0, KEY_Z},
      {800, 600, kFit, 266, 300, KEY_Z},   {800, 600, kFit, 268, 300, KEY_X},
      {800, 600, kFit, 533, 300, KEY_X},   {800, 600, kFit, 534, 300, KEY_C},
      {800, 600, kFit, 799, 599, KEY_C},   {1000, 600, kFit, 0, 300, KEY_Z},
      {1000, 600, kFit, 99, 300, KEY_Z},   {1000, 600, kFit, 100, 300, KEY_Z},
      {1000, 600, kFit, 899, 300, KEY_C},  {1000, 600, kFit, 900, 300, KEY_C},
      {1000, 600, kFit, 999, 0, KEY_C},
  };
  for (const Case& c : cases) {
    Window(c.w, c.h, c.scaling, false);
    EXPECT_EQ(Tap(c.x, c.y), c.key) << c.w << "x" << c.h << (c.scaling == kFit ? " fit" : " sharp")
                                    << " at " << c.x << "," << c.y;
  }

  // Full screen, whatever the display's size: points given in picture pixels (-1 and 640 or 480
  // are the window pixels just outside the picture), placed where the scaling puts the picture on
  // that display. A border row is left out where the picture touches the display's edge.
  struct FullScreenCase {
    ScalingMode scaling;
    int px, py;
    int key;
  };
  const FullScreenCase fullScreen[] = {
      {kSharp, -1, 256, KEY_Z},  {kSharp, 0, 256, KEY_Z},   {kSharp, 213, 256, KEY_Z},
      {kSharp, 214, 256, KEY_X}, {kSharp, 427, 256, KEY_C}, {kSharp, 639, 256, KEY_C},
      {kSharp, 640, 256, KEY_C}, {kSharp, 320, -1, KEY_X},  {kFit, 0, 0, KEY_Z},
      {kFit, 639, 479, KEY_C},   {kFit, -1, 240, KEY_Z},    {kFit, 640, 240, KEY_C},
  };
  for (const FullScreenCase& c : fullScreen) {
    Window(0, 0, c.scaling, true);
    int dw = 0;
    int dh = 0;
    ScalingMode scaling = ScalingMode::kSharp;
    ASSERT_TRUE(PictureWindow(dw, dh, scaling));
    const PixelRect picture = PlanScaling(dw, dh, c.scaling).dest;
    const int x = WindowPixel(picture.x, picture.w, 640, c.px);
    const int y = WindowPixel(picture.y, picture.h, 480, c.py);
    if (x < 0 || y < 0 || x >= dw || y >= dh) continue;
    EXPECT_EQ(Tap(x, y), c.key) << "full screen " << dw << "x" << dh
                                << (c.scaling == kFit ? " fit" : " sharp") << " at picture " << c.px
                                << "," << c.py << ", window " << x << "," << y;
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
  // The title's zones are on the picture only: its borders start nothing.
  Window(800, 600, ScalingMode::kSharp, false);
  EXPECT_EQ(Tap(79, 300), 0);
  EXPECT_EQ(Tap(720, 300), 0);
  Window(640, 480, ScalingMode::kSharp, false);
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

TEST_F(Touch, TitleTapDuringAFadeHoldsEnterUntilAFrameThatReadsKeys) {
  Window(640, 480, ScalingMode::kSharp, false);
  TouchLayout fading;
  fading.scene = TouchScene::kTitle;
  fading.keysRead = false;
  TouchLayout menu = fading;
  menu.keysRead = true;
  for (bool byClick : {false, true}) {
    SCOPED_TRACE(byClick ? "click" : "finger");
    SetTouchLayout(fading);
    if (byClick) {
      PushClick(SDL_MOUSEBUTTONDOWN, 300, 200);
      PushClick(SDL_MOUSEBUTTONUP, 300, 200);
    } else {
      PushFinger(SDL_FINGERDOWN, 300, 200);
      PushFinger(SDL_FINGERUP, 300, 200);
    }
    for (int frame = 0; frame < 3; ++frame) {
      NextFrame();
      EXPECT_EQ(HeldKey(), KEY_RETURN) << "fade frame " << frame;
    }
    // The frame that reads the keys sees Enter; the next one no longer does.
    SetTouchLayout(menu);
    NextFrame();
    EXPECT_EQ(HeldKey(), 0);
  }
  // While the keys are read, a tap lets go as usual; the mode line's keys are never held over.
  EXPECT_EQ(Tap(300, 200), KEY_RETURN);
  EXPECT_EQ(HeldKey(), 0);
  // A finger that goes down while the keys are read and comes up only in the fade its start
  // began was read already: it is let go, not held for the next menu (the how-to page).
  SetTouchLayout(menu);
  PushFinger(SDL_FINGERDOWN, 300, 200);
  NextFrame();
  EXPECT_EQ(HeldKey(), KEY_RETURN);
  SetTouchLayout(menu);  // the frame that reads it
  SetTouchLayout(fading);
  PushFinger(SDL_FINGERUP, 300, 200);
  NextFrame();
  EXPECT_EQ(HeldKey(), 0);
  fading.modeLine = PixelRect{430, 370, 200, 68};
  fading.modeLineKey = KEY_DOWN;
  SetTouchLayout(fading);
  PushFinger(SDL_FINGERDOWN, 500, 400);
  PushFinger(SDL_FINGERUP, 500, 400);
  NextFrame();
  NextFrame();
  EXPECT_EQ(HeldKey(), 0);
  // A tap held over a fade is dropped when the scene changes.
  fading.modeLineKey = 0;
  SetTouchLayout(fading);
  PushFinger(SDL_FINGERDOWN, 300, 200);
  PushFinger(SDL_FINGERUP, 300, 200);
  NextFrame();
  EXPECT_EQ(HeldKey(), KEY_RETURN);
  SetTouchLayout(Scene(TouchScene::kStage));
  NextFrame();
  EXPECT_EQ(HeldKey(), 0);
}

}  // namespace
