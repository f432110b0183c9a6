// The title scene: best score, mode switch, how-to page on a first play, and the start of a game.
#include "title/title.h"

#include <iterator>

#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/touch.h"
#include "scene/draw_queue.h"
#include "scene/fade_box.h"
#include "scene/input_state.h"
#include "scene/score_digits.h"
#include "settings/volume_settings.h"

namespace {

constexpr int kFrameMillis = 16;
// The MODE_NORMAL best from which the second mode is offered.
constexpr int kExtraModeScore = 1000;
// The box that the mode hint pictures (title_down.png, title_up.png) draw their line in.
constexpr PixelRect kModeLine{430, 370, 200, 68};

// Which games a picture belongs to: every one, the first play only, or the later ones.
enum class Play { kAny, kFirst, kLater };
// Which mode's title a picture belongs to.
enum class Mode { kAny, kNormal, kExtra };

// Every picture of the title, in the order in which they are loaded, with when the title shows
// it. The see-through ones come first: decoding one takes a full-screen block of working room
// for a moment, which the opaque full-screen pictures, loaded last, do not need; so the title's
// peak is that of its pictures.
struct TitlePicture {
  const char* path;
  int32_t scTitle::*handle;
  Play play;
  Mode mode;
  bool offered;     // shown only once the second mode is offered (the mode hints)
  bool firstFrame;  // may be in the first frame (all but the how-to page)
};
constexpr TitlePicture kPictures[] = {
    {"res/img/text/score_number.png", &scTitle::scoreDigits, Play::kLater, Mode::kAny, false, true},
    {"res/img/title_hiscore.png", &scTitle::hiscoreCaption, Play::kLater, Mode::kAny, false, true},
    {"res/img/title_first.png", &scTitle::firstPlayImage, Play::kFirst, Mode::kAny, false, true},
    {"res/img/title_down.png", &scTitle::downHint, Play::kLater, Mode::kNormal, true, true},
    {"res/img/title_up.png", &scTitle::upHint, Play::kLater, Mode::kExtra, true, true},
    {"res/img/title_bg.png", &scTitle::background, Play::kAny, Mode::kNormal, false, true},
    {"res/img/title_bg2.png", &scTitle::background2, Play::kAny, Mode::kExtra, false, true},
    {"res/img/howto.png", &scTitle::howtoPage, Play::kFirst, Mode::kAny, false, false},
};

// The title's state for this visit, which none of its pictures' conditions change.
struct TitleView {
  bool first;    // a first play: the first-play caption and the how-to page
  bool normal;   // the mode on show is MODE_NORMAL
  bool offered;  // the second mode is offered: either mode's pictures may show
};

TitleView CurrentView() {
  return {g_firstPlay == 1, g_mode == MODE_NORMAL, g_hiscore[MODE_NORMAL] >= kExtraModeScore};
}

bool PlayMatches(const TitlePicture& picture, const TitleView& view) {
  if (picture.play == Play::kFirst) return view.first;
  if (picture.play == Play::kLater) return !view.first;
  return true;
}

bool ModeMatches(const TitlePicture& picture, const TitleView& view) {
  if (picture.mode == Mode::kNormal) return view.normal;
  if (picture.mode == Mode::kExtra) return !view.normal;
  return true;
}

// True for a picture that this visit may show at all: its play, the mode on show or either
// mode once the second is offered, and the hints only when it is. None of these change during a
// visit, so the others are never loaded and take no memory.
bool InVisit(const TitlePicture& picture, const TitleView& view) {
  return PlayMatches(picture, view) && (view.offered || ModeMatches(picture, view)) &&
         (!picture.offered || view.offered);
}

// True for a picture that the title's first frame shows (as DrawTitle chooses them when the
// visit opens): one of this visit's, of the mode on show, and not the how-to page.
bool InFirstFrame(const TitlePicture& picture, const TitleView& view) {
  return picture.firstFrame && InVisit(picture, view) && ModeMatches(picture, view);
}

// The touch zones of the picture on screen: the mode line, where the hint is drawn, gives the
// key that switches to the other mode; anywhere else starts. keysRead: the menu read its keys in
// this frame (a tap during a fade is then held for the menu's first frame).
void SetTitleTouchZones(bool howtoShown, bool keysRead) {
  TouchLayout layout;
  layout.scene = TouchScene::kTitle;
  layout.keysRead = keysRead;
  if (!howtoShown && g_firstPlay != 1 && g_hiscore[MODE_NORMAL] >= kExtraModeScore) {
    layout.modeLine = kModeLine;
    layout.modeLineKey = g_mode == MODE_NORMAL ? KEY_DOWN : KEY_UP;
  }
  SetTouchLayout(layout);
}

}  // namespace

void scTitle::LoadFirstFramePictures() {
  const char* paths[std::size(kPictures)];
  int32_t scTitle::*handles[std::size(kPictures)];
  int count = 0;
  const TitleView view = CurrentView();
  for (const TitlePicture& picture : kPictures) {
    if (!InFirstFrame(picture, view)) continue;
    paths[count] = picture.path;
    handles[count] = picture.handle;
    ++count;
  }
  int loaded[std::size(kPictures)];
  LoadImages(paths, count, loaded);
  for (int i = 0; i < count; ++i) this->*handles[i] = loaded[i];
}

bool scTitle::LoadLaterFile(int index) {
  const TitleView view = CurrentView();
  for (const TitlePicture& picture : kPictures) {
    if (InFirstFrame(picture, view) || !InVisit(picture, view)) continue;
    if (index-- == 0) {
      this->*picture.handle = LoadImage(picture.path);
      return true;
    }
  }
  int32_t* const sounds[] = {&startSound, &changeSound};
  const char* const soundPaths[] = {"res/se/start.wav", "res/se/change.wav"};
  if (index >= static_cast<int>(std::size(sounds))) return false;
  *sounds[index] = LoadSound(soundPaths[index], 3);
  SetSoundVolume(g_wavVolume, *sounds[index]);
  return true;
}

void scTitle::Run() {
  SetWindowTitle("Now loading...");
  LoadFirstFramePictures();
  SetWindowTitle("Kessaria");

  howtoShown = 0;
  int32_t titleState = TITLE_OPEN;
  int32_t fadeCount = 0;
  int32_t frameStart = NowMillis();
  FillEffect fill;
  int laterFiles = 0;  // how many of the files loaded after the first frame are loaded

  SetTitleTouchZones(howtoShown != 0, false);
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

      const bool menuRead = titleState == TITLE_MENU;
      if (menuRead) {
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
      // The other files follow the first frame one a frame, so the fade-in keeps its pace and
      // one picture at a time is decoded. There are fewer of them than the fade-in's 40 frames,
      // and nothing of them shows or sounds before it ends.
      if (laterFiles >= 0) laterFiles = LoadLaterFile(laterFiles) ? laterFiles + 1 : -1;

      const int wait = frameStart - NowMillis() + kFrameMillis;
      if (wait > 0) WaitMillis(wait);
      frameStart = NowMillis();

      SetTitleTouchZones(howtoShown != 0, menuRead);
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
