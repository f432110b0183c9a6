/* Preloaded into the game: at the first presented frame, prints the milliseconds since the
   moment given in KESSARIA_T0_NS (CLOCK_REALTIME nanoseconds, taken just before the game was
   started) and ends the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void Report(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const char* start = getenv("KESSARIA_T0_NS");
  const long long t0 = start ? atoll(start) : 0;
  const long long t = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
  fprintf(stderr, "first frame presented after %.1f ms\n", (t - t0) / 1e6);
  _exit(0);
}

void SDL_RenderPresent(void* renderer) {
  void (*real)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (real) real(renderer);
  Report();
}
