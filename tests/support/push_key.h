// Key events pushed into SDL's queue, as a keyboard would send them.
#pragma once
#include <SDL2/SDL.h>

inline void PushKey(Uint32 type, SDL_Scancode code) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  SDL_PushEvent(&event);
}
