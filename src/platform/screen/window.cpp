// The SDL window: a resizable window sized to the display, a streaming texture, and
// presentation in the chosen scaling mode with the overlay on top.
#include "platform/screen/window.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "drawing/png_decode.h"
#include "platform/resource_file.h"
#include "platform/screen.h"
#include "platform/screen/overlay.h"
#include "platform/screen/scaling_page.h"
#include "platform/screen/touch_screen.h"
#include "platform/video.h"

namespace {

constexpr const char* kIconPath = "res/icon/kessaria-48.png";
constexpr int kGameIconId = 102;
constexpr int kMaxIconSide = 1024;

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
void (*g_scalingSwitched)() = nullptr;  // told of each switch the player makes
SDL_Texture* g_upscaled = nullptr;      // the picture at a whole multiple, for fit scaling
int g_upscale = 0;                      // the multiple of g_upscaled; -k: k could not be made

// The smallest window size the settings may ask for.
constexpr int kMinWindowWidth = 160;
constexpr int kMinWindowHeight = 120;

struct WindowSettings {
  std::string title;
  bool fullscreen = false;
  int iconId = 0;
  VideoSettings video;  // size, place and scaling asked for
  int scale = 0;        // a whole multiple asked for this run, or 0
};

WindowSettings g_settings;
VideoSettings g_last;  // the open (or last open) window's settings
bool g_hadWindow = false;

bool IsFullscreen() {
  return g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The display whose bounds hold the point, or -1.
int DisplayAt(int x, int y) {
  const int count = SDL_GetNumVideoDisplays();
  for (int d = 0; d < count; ++d) {
    SDL_Rect bounds;
    const SDL_Point point{x, y};
    if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) return d;
  }
  return -1;
}

// The window's first rectangle: the remembered size if the display takes it, else the largest
// whole multiple of 640x480 that fits; the remembered place if it is on a display, else centred.
SDL_Rect FirstWindowRect() {
  const VideoSettings& v = g_settings.video;
  int display = 0;
  bool placed = false;
  if (v.placed) {
    const int w = v.width > 0 ? v.width : kScreenWidth;
    const int h = v.height > 0 ? v.height : kScreenHeight;
    const int d = DisplayAt(v.x + w / 2, v.y + h / 2);
    if (d >= 0) {
      display = d;
      placed = true;
    }
  }
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 &&
      SDL_GetDisplayBounds(display, &usable) != 0) {
    usable = SDL_Rect{0, 0, kScreenWidth, kScreenHeight};
  }
  int k = InitialWindowScale(usable.w, usable.h);
  if (g_settings.scale > 0) {
    k = CappedWindowScale(g_settings.scale, usable.w, usable.h);
    if (k != g_settings.scale) {
      std::fprintf(stderr,
                   "kessaria: --scale %d makes a window larger than the display (%dx%d usable); "
                   "scale %d is used\n",
                   g_settings.scale, usable.w, usable.h, k);
    }
  }
  SDL_Rect rect{0, 0, kScreenWidth * k, kScreenHeight * k};
  if (g_settings.scale == 0 && v.width >= kMinWindowWidth && v.height >= kMinWindowHeight &&
      v.width <= usable.w && v.height <= usable.h) {
    rect.w = v.width;
    rect.h = v.height;
  }
  rect.x = placed ? v.x : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  rect.y = placed ? v.y : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  return rect;
}

// The picture at k times its size as a render target with linear filtering; false if the
// renderer cannot make one (the picture is then drawn straight).
bool PrepareUpscaled(int k) {
  if (g_upscale == k) return true;
  if (g_upscale == -k) return false;
  if (g_upscaled) SDL_DestroyTexture(g_upscaled);
  g_upscaled = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 kScreenWidth * k, kScreenHeight * k);
  if (!g_upscaled) {
    g_upscale = -k;
    return false;
  }
  SDL_SetTextureScaleMode(g_upscaled, SDL_ScaleModeLinear);
  g_upscale = k;
  return true;
}

// Puts the icon of that resource id on the open window; false if there is none.
bool ShowIcon(int iconId) {
  if (!g_window || iconId != kGameIconId) return false;
  std::vector<uint8_t> bytes;
  if (!FileReadAll(kIconPath, bytes, kMaxImageSize)) return false;
  DecodedPng png;
  if (!DecodePng(bytes.data(), bytes.size(), png) || png.width > kMaxIconSide ||
      png.height > kMaxIconSide) {
    return false;
  }
  // The decoder's 0xAARRGGBB words are SDL's ARGB8888 in the machine's byte order.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      png.pixels.data(), png.width, png.height, 32, png.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_SetWindowIcon(g_window, surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace

ScalingMode DefaultScalingMode() {
  return IsTouchScreen() ? ScalingMode::kFit : ScalingMode::kSharp;
}

void SetVideoSettings(const VideoSettings& settings, int scale) {
  g_settings.video = settings;
  g_settings.scale = scale;
  g_settings.fullscreen = settings.fullscreen;
}

bool LastVideoSettings(VideoSettings& out) {
  if (g_window) {
    NoteWindowGeometry();
    g_last.fullscreen = IsFullscreen();
  }
  out = g_last;
  return g_hadWindow;
}

bool OpenWindow() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (g_settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const SDL_Rect rect = FirstWindowRect();
  g_window = SDL_CreateWindow(g_settings.title.c_str(), rect.x, rect.y, rect.w, rect.h, flags);
  if (!g_window) return false;
  g_hadWindow = true;
  g_last = g_settings.video;
  g_last.width = rect.w;
  g_last.height = rect.h;
  g_last.fullscreen = g_settings.fullscreen;
  if (!g_settings.fullscreen) NoteWindowGeometry();
  // No vsync: FlipScreen paces the frames itself.
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) {
    CloseWindow();
    return false;
  }
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
  if (!g_texture) {
    CloseWindow();
    return false;
  }
  SDL_SetTextureScaleMode(g_texture, SDL_ScaleModeNearest);
  ShowIcon(g_settings.iconId);
  ShowScalingMode(g_last.scaling);
  return true;
}

void CloseWindow() {
  if (g_window) {
    NoteWindowGeometry();
    g_last.fullscreen = IsFullscreen();
  }
  if (g_upscaled) SDL_DestroyTexture(g_upscaled);
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_upscaled = nullptr;
  g_upscale = 0;
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  ClearOverlay();
}

void PresentPicture(const uint32_t* pixels) {
  if (!g_renderer) return;
  SDL_UpdateTexture(g_texture, nullptr, pixels, kScreenWidth * 4);
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(g_renderer, &width, &height) != 0) return;
  const ScalingPlan plan = PlanScaling(width, height, g_last.scaling);
  const SDL_Rect dest{plan.dest.x, plan.dest.y, plan.dest.w, plan.dest.h};
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);
  if (plan.upscale > 0 && PrepareUpscaled(plan.upscale) &&
      SDL_SetRenderTarget(g_renderer, g_upscaled) == 0) {
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_SetRenderTarget(g_renderer, nullptr);
    SDL_RenderCopy(g_renderer, g_upscaled, nullptr, &dest);
  } else {
    SDL_RenderCopy(g_renderer, g_texture, nullptr, &dest);
  }
  DrawOverlay(g_renderer, plan.dest);
  SDL_RenderPresent(g_renderer);
}

void SetWindowCaption(const std::string& title) {
  g_settings.title = title;
  if (g_window) SDL_SetWindowTitle(g_window, title.c_str());
}

void SetWindowIconId(int iconId) {
  g_settings.iconId = iconId;
  ShowIcon(iconId);
}

void SetWindowFullscreen(bool fullscreen) {
  g_settings.fullscreen = fullscreen;
  if (g_window) SDL_SetWindowFullscreen(g_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void ToggleWindowFullscreen() {
  if (!g_window) return;
  // The game's own setting stays: a window opened later uses what the game asked for.
  const bool fullscreen = IsFullscreen();
  if (!fullscreen) NoteWindowGeometry();
  SDL_SetWindowFullscreen(g_window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  g_last.fullscreen = !fullscreen;
  // Back to the size and place from before full screen: without a window manager nothing else
  // gives them back, and the window would stay as large as the display.
  if (fullscreen && g_last.width > 0 && g_last.height > 0) {
    SDL_SetWindowSize(g_window, g_last.width, g_last.height);
    if (g_last.placed) SDL_SetWindowPosition(g_window, g_last.x, g_last.y);
  }
}

ScalingMode ToggleScalingMode() {
  g_last.scaling = g_last.scaling == ScalingMode::kSharp ? ScalingMode::kFit : ScalingMode::kSharp;
  ShowScalingMode(g_last.scaling);
  if (g_scalingSwitched) g_scalingSwitched();
  return g_last.scaling;
}

void SetScalingSwitchedHandler(void (*handler)()) {
  g_scalingSwitched = handler;
}

void NoteWindowGeometry() {
  const Uint32 flags = g_window ? SDL_GetWindowFlags(g_window) : 0;
  // Only a plain window's size and place are kept: full screen, maximised and minimised ones
  // are not what the player chose.
  if (!g_window ||
      (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) {
    return;
  }
  SDL_GetWindowSize(g_window, &g_last.width, &g_last.height);
  SDL_GetWindowPosition(g_window, &g_last.x, &g_last.y);
  g_last.placed = true;
}

bool PictureWindow(int& drawWidth, int& drawHeight, ScalingMode& scaling) {
  if (!g_renderer || SDL_GetRendererOutputSize(g_renderer, &drawWidth, &drawHeight) != 0) {
    return false;
  }
  scaling = g_last.scaling;
  return true;
}

bool WindowPointSize(int& width, int& height) {
  if (!g_window) return false;
  SDL_GetWindowSize(g_window, &width, &height);
  return true;
}
