// The SDL window: a resizable window, a streaming texture and letterboxed presentation.
#include "platform/window.h"

#include <SDL.h>

#include <vector>

#include "drawing/png_decode.h"
#include "platform/file.h"
#include "platform/screen.h"

namespace {

// Holds one window, renderer and texture in globals, with the caption, icon id and full-screen
// choice kept apart in g_settings so that they can be given before a window exists. OpenWindow
// builds the three objects from those settings, and the setters store their value before touching
// a window that is open. PresentPicture copies a finished picture into the texture and lets the
// renderer scale it. CloseWindow nulls the pointers, which the other functions test, and leaves
// the settings for the next OpenWindow.
constexpr const char* kIconPath = "res/icon/kessaria-48.png";
constexpr int kGameIconId = 102;
constexpr int kMaxIconSide = 1024;

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;

struct WindowSettings {
  std::string title;
  bool fullscreen = false;
  int iconId = 0;
};

WindowSettings g_settings;

// Puts the icon of that resource id on the open window; false if there is none.
bool ShowIcon(int iconId) {
  // Only this one id has a picture; any other leaves the window's icon as it is.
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
  // The surface borrows png.pixels, so png must outlive it; SDL keeps its own copy of the icon.
  SDL_SetWindowIcon(g_window, surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace

bool OpenWindow() {
  // SDL reads this hint when a texture is created, so it has to come before SDL_CreateTexture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (g_settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  g_window = SDL_CreateWindow(g_settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, kScreenWidth, kScreenHeight, flags);
  if (!g_window) return false;
  // No vsync: FlipScreen paces the frames itself.
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) {
    CloseWindow();
    return false;
  }
  SDL_RenderSetLogicalSize(g_renderer, kScreenWidth, kScreenHeight);
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
  if (!g_texture) {
    CloseWindow();
    return false;
  }
  // The result is ignored: a missing or unreadable icon does not stop the window from opening.
  ShowIcon(g_settings.iconId);
  return true;
}

void CloseWindow() {
  // The texture goes before the renderer that owns it. The null tests let OpenWindow call this
  // after a partial failure.
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
}

void PresentPicture(const uint32_t* pixels) {
  if (!g_renderer) return;
  SDL_UpdateTexture(g_texture, nullptr, pixels, kScreenWidth * 4);
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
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
  const bool fullscreen = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) != 0;
  // SDL_WINDOW_FULLSCREEN is one of the bits of SDL_WINDOW_FULLSCREEN_DESKTOP, so the test above
  // recognises desktop full screen too.
  SDL_SetWindowFullscreen(g_window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}
