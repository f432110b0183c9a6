// Touch and click events to held keys: a small table of the pointers that are down, each with
// the key of the zone under it.
#include "platform/input/touch_events.h"

#include <SDL.h>

#include <array>

#include "platform/input/touch_keys.h"
#include "platform/input/touch_page.h"
#include "platform/input_devices.h"
#include "platform/screen/window.h"
#include "platform/sound/sound_device.h"

namespace {

// The mouse's pointer id in the table; fingers use their SDL ids.
constexpr SDL_TouchID kMousePointer = -2;
constexpr size_t kMaxPointers = 10;

struct Pointer {
  bool down = false;
  SDL_TouchID device = 0;
  SDL_FingerID finger = 0;
  int code = 0;       // the key it holds; 0 while it lies outside every zone
  bool read = false;  // a frame that read the keys has seen it held
};

std::array<Pointer, kMaxPointers> g_pointers{};
// SDL's event type of the page's keys; 0 until the first is queued.
Uint32 g_pageKeyEvent = 0;
TouchLayout g_layout;
// Taps on the title's start that ended while it read no keys: each still holds Enter.
int g_keptStarts = 0;

Pointer* Find(SDL_TouchID device, SDL_FingerID finger) {
  for (Pointer& p : g_pointers) {
    if (p.down && p.device == device && p.finger == finger) return &p;
  }
  return nullptr;
}

// The key under a point given as fractions of the window.
int KeyAt(float fx, float fy) {
  TouchWindow window;
  if (!PictureWindow(window.drawWidth, window.drawHeight, window.scaling)) return 0;
  PicturePoint point;
  if (!PictureAt(window, fx, fy, point, TouchBordersCount(g_layout))) return 0;
  return TouchKeyAt(g_layout, point);
}

void Down(SDL_TouchID device, SDL_FingerID finger, float fx, float fy) {
  if (Find(device, finger) != nullptr) return;
  for (Pointer& p : g_pointers) {
    if (p.down) continue;
    p = Pointer{true, device, finger, KeyAt(fx, fy)};
    if (p.code != 0) PressTouchKey(p.code);
    return;
  }
}

void Move(SDL_TouchID device, SDL_FingerID finger, float fx, float fy) {
  Pointer* p = Find(device, finger);
  if (p == nullptr || !TouchFollowsSlides(g_layout)) return;
  const int code = KeyAt(fx, fy);
  if (code == p->code) return;
  if (p->code != 0) ReleaseTouchKey(p->code);
  p->code = code;
  if (code != 0) PressTouchKey(code);
}

void Up(SDL_TouchID device, SDL_FingerID finger) {
  Pointer* p = Find(device, finger);
  if (p == nullptr) return;
  // Only a tap that no frame has read yet is kept: one the menu has acted on is done, and kept
  // it would act again at the next menu (a tap of a few frames would skip the how-to page).
  if (p->code == KEY_RETURN && g_layout.scene == TouchScene::kTitle && !g_layout.keysRead &&
      !p->read) {
    ++g_keptStarts;
  } else if (p->code != 0) {
    ReleaseTouchKey(p->code);
  }
  *p = Pointer{};
}

void LetGoKeptStarts() {
  for (; g_keptStarts > 0; --g_keptStarts) ReleaseTouchKey(KEY_RETURN);
}

// A mouse point as fractions of the window.
bool MouseFraction(int x, int y, float& fx, float& fy) {
  int width = 0;
  int height = 0;
  if (!WindowPointSize(width, height) || width <= 0 || height <= 0) return false;
  fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
  fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
  return true;
}

}  // namespace

void SetTouchLayout(const TouchLayout& layout) {
  if (layout.keysRead) {
    for (Pointer& p : g_pointers) {
      if (p.down) p.read = true;
    }
  }
  if (layout == g_layout) return;
  const bool sceneChanged = layout.scene != g_layout.scene;
  g_layout = layout;
  if (!sceneChanged) {
    if (layout.keysRead) LetGoKeptStarts();
    return;
  }
  ReleaseTouches();
  ShowGameButtons(layout.scene == TouchScene::kStage);
}

const TouchLayout& CurrentTouchLayout() {
  return g_layout;
}

void QueuePageKey(int code, bool down) {
  if (g_pageKeyEvent == 0) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1)) return;
    g_pageKeyEvent = type;
  }
  SDL_Event event{};
  event.type = g_pageKeyEvent;
  event.user.code = code;
  event.user.data1 = down ? &g_pageKeyEvent : nullptr;
  SDL_PushEvent(&event);
}

bool HandleTouchEvent(const SDL_Event& event) {
  if (g_pageKeyEvent != 0 && event.type == g_pageKeyEvent) {
    if (event.user.data1 != nullptr) {
      OpenDeferredAudio();  // the button's touch is the player's gesture
      PressTouchKey(event.user.code);
    } else {
      ReleaseTouchKey(event.user.code);
    }
    return true;
  }
  switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const SDL_TouchFingerEvent& f = event.tfinger;
      if (f.touchId == SDL_MOUSE_TOUCHID) return true;  // made from the mouse
      if (event.type == SDL_FINGERDOWN) Down(f.touchId, f.fingerId, f.x, f.y);
      if (event.type == SDL_FINGERMOTION) Move(f.touchId, f.fingerId, f.x, f.y);
      if (event.type == SDL_FINGERUP) Up(f.touchId, f.fingerId);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = event.button;
      if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) return true;
      float fx = 0;
      float fy = 0;
      if (event.type == SDL_MOUSEBUTTONUP) {
        Up(kMousePointer, 0);
      } else if (MouseFraction(b.x, b.y, fx, fy)) {
        Down(kMousePointer, 0, fx, fy);
      }
      return true;
    }
    case SDL_MOUSEMOTION: {
      const SDL_MouseMotionEvent& m = event.motion;
      float fx = 0;
      float fy = 0;
      if (m.which != SDL_TOUCH_MOUSEID && MouseFraction(m.x, m.y, fx, fy)) {
        Move(kMousePointer, 0, fx, fy);
      }
      return true;
    }
    default:
      return false;
  }
}

void StartTouchFrame() {
  StartTouchKeyFrame();
}

void ReleaseTouches() {
  g_pointers.fill(Pointer{});
  g_keptStarts = 0;
  ReleaseTouchKeys();
}
