// The title scene: best score, mode switch, how-to page on a first play, and the start of a game.
#include "title/title.h"

#include <iterator>

#include "app/config.h"
#include "input/input_state.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "render/draw_queue.h"
#include "render/fill_effect.h"
#include "render/score_digits.h"

namespace {

constexpr int kFrameMillis = 16;
// The MODE_NORMAL best from which the second mode is offered.
constexpr int kExtraModeScore = 1000;

}  // namespace

void scTitle::Run() {
  SetWindowTitle("Now loading...");
  const char* const paths[] = {
      "res/img/title_bg.png",          "res/img/title_bg2.png",     "res/img/howto.png",
      "res/img/text/score_number.png", "res/img/title_hiscore.png", "res/img/title_first.png",
      "res/img/title_down.png",        "res/img/title_up.png",
  };
  int* const handles[] = {&background,     &background2,    &howtoPage, &scoreDigits,
                          &hiscoreCaption, &firstPlayImage, &downHint,  &upHint};
  static_assert(std::size(paths) == std::size(handles));
  int loaded[std::size(paths)];
  LoadImages(paths, static_cast<int>(std::size(paths)), loaded);
  for (size_t i = 0; i < std::size(paths); ++i) *handles[i] = loaded[i];
  startSound = LoadSound("res/se/start.wav", 3);
  SetSoundVolume(g_wavVolume, startSound);
  changeSound = LoadSound("res/se/change.wav", 3);
  SetSoundVolume(g_wavVolume, changeSound);
  SetWindowTitle("Kessaria");

  howtoShown = 0;
  int32_t titleState = TITLE_OPEN;
  int32_t fadeCount = 0;
  int32_t frameStart = NowMillis();
  FillEffect fill;

  if (PumpMessages() == 0) {
    for (;;) {
      if (quit) break;
      UpdateInput();

      // The fades: each runs 40 frames and acts in its last one.
      switch (titleState) {
        case TITLE_OPEN:
        case TITLE_OPENING:
          if (StepFade(titleState, TITLE_OPEN, TITLE_OPENING, fadeCount)) titleState = TITLE_MENU;
          QueueFadeBox(fill, FadeInParam(fadeCount));
          break;
        case TITLE_START:
        case TITLE_STARTING:
          if (StepFade(titleState, TITLE_START, TITLE_STARTING, fadeCount)) {
            titleState = TITLE_MENU;
            g_firstPlay = 0;
            quit = 1;
            g_nextScene = SCENE_STAGE;
            g_stageNumber = 1;
          }
          QueueFadeBox(fill, FadeOutParam(fadeCount));
          break;
        case TITLE_SWITCH:
        case TITLE_SWITCHING:
          if (StepFade(titleState, TITLE_SWITCH, TITLE_SWITCHING, fadeCount)) {
            titleState = TITLE_OPEN;
            g_mode = g_mode == MODE_NORMAL ? MODE_EXTRA : MODE_NORMAL;
          }
          QueueFadeBox(fill, FadeOutParam(fadeCount));
          break;
        case TITLE_HOWTO:
        case TITLE_TO_HOWTO:
          if (StepFade(titleState, TITLE_HOWTO, TITLE_TO_HOWTO, fadeCount)) {
            titleState = TITLE_OPEN;
            howtoShown = 1;
          }
          QueueFadeBox(fill, FadeOutParam(fadeCount));
          break;
        default:
          break;
      }

      if (titleState == TITLE_MENU) {
        if (IsKeyDown(KEY_RETURN) || ButtonPressed(BTN_1)) {
          titleState = g_firstPlay == 1 && howtoShown == 0 ? TITLE_HOWTO : TITLE_START;
          StartSound(startSound, 1, 1);
        }
        const int32_t switchButton = g_mode == MODE_NORMAL ? BTN_DOWN : BTN_UP;
        if (ButtonPressed(switchButton) && g_hiscore[MODE_NORMAL] >= kExtraModeScore) {
          titleState = TITLE_SWITCH;
          StartSound(changeSound, 1, 1);
        }
      }

      if (IsKeyDown(KEY_ESCAPE)) {
        quit = 1;
        g_nextScene = SCENE_EXIT;
      }

      DrawTitle();

      const int wait = frameStart - NowMillis() + kFrameMillis;
      if (wait > 0) WaitMillis(wait);
      frameStart = NowMillis();

      if (PumpMessages() != 0) break;
    }
  }
  if (!quit) g_nextScene = SCENE_EXIT;
}

void scTitle::DrawTitle() {
  SetDrawTarget(kDrawTargetBack);
  ClearScreen();
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 128));
  if (howtoShown == 1) {
    DrawImage(0, 0, howtoPage, 0);
  } else {
    DrawImage(0, 0, g_mode == MODE_NORMAL ? background : background2, 0);
    if (g_firstPlay == 1) {
      DrawImage(0, 0, firstPlayImage, 1);
    } else {
      DrawImage(0, 0, hiscoreCaption, 1);
      DrawScoreDigits(g_hiscore[ModeIndex()], 345, 375, scoreDigits);
      if (g_hiscore[MODE_NORMAL] >= kExtraModeScore) {
        DrawImage(0, 0, g_mode == MODE_NORMAL ? downHint : upHint, 1);
      }
    }
  }
  FlushDrawQueue();
  FlipScreen();
}
