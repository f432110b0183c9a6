// The SDL window: a resizable window, a streaming texture and letterboxed presentation.
#include "platform/window.h"

#include <SDL.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/screen.h"

namespace {

constexpr const char* kIconPath = "res/icon/kessaria-48.png";
constexpr int kGameIconId = 102;

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;

// Decodes a PNG through the file operations into RGBA bytes; false if missing or bad.
bool DecodeIcon(const char* path, std::vector<uint8_t>& rgba, int& width, int& height) {
  std::vector<uint8_t> bytes;
  if (!FileReadAll(path, bytes) || bytes.empty()) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
    png_image_free(&image);
    return false;
  }
  rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

}  // namespace

bool OpenWindow(const std::string& title, bool fullscreen, int iconId) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth, kScreenHeight, flags);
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
  SetOpenWindowIcon(iconId);
  return true;
}

void CloseWindow() {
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

void SetOpenWindowTitle(const std::string& title) {
  if (g_window) SDL_SetWindowTitle(g_window, title.c_str());
}

bool SetOpenWindowIcon(int iconId) {
  if (!g_window || iconId != kGameIconId) return false;
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  if (!DecodeIcon(kIconPath, rgba, width, height)) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_SetWindowIcon(g_window, surface);
  SDL_FreeSurface(surface);
  return true;
}

void SetWindowFullscreen(bool fullscreen) {
  if (g_window) SDL_SetWindowFullscreen(g_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void ToggleWindowFullscreen() {
  if (!g_window) return;
  const bool fullscreen = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) != 0;
  SetWindowFullscreen(!fullscreen);
}
