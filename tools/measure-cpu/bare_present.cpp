// bare-present: the reference for tools/measure-cpu. The game's window and renderer (same
// flags, logical size and streaming texture), and 60 times a second an upload of a black
// 640x480 picture and a present, paced by sleeping to each deadline (a stall of over two frames
// starts a new schedule, as in the game). Nothing is drawn. Ends on
// Esc, on closing the window or after the seconds given as the first argument.
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int64_t kNanos = 1'000'000'000;

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * kNanos + t.tv_nsec;
}

void SleepUntil(int64_t deadline) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(deadline / kNanos);
  t.tv_nsec = static_cast<long>(deadline % kNanos);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_Window* window =
      SDL_CreateWindow("bare-present", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                       kHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (!texture) return 1;
  std::vector<uint32_t> picture(kWidth * kHeight, 0xff000000u);
  int64_t start = Now();
  const int64_t end = seconds > 0 ? start + static_cast<int64_t>(seconds * kNanos) : INT64_MAX;
  bool running = true;
  for (int64_t frame = 0; running && Now() < end; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) running = false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) running = false;
    }
    // The game's rule: more than two frames behind, a new schedule starts from now.
    const int64_t now = Now();
    if (now > start + (frame + 2) * kNanos / 60) {
      start = now;
      frame = 0;
    }
    SleepUntil(start + frame * kNanos / 60);
    SDL_UpdateTexture(texture, nullptr, picture.data(), kWidth * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
