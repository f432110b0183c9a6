/* Preloaded into the game or into bare-present: notes the start of every frame (the texture
   upload that follows the frame's wait) on CLOCK_MONOTONIC. Nothing is measured until the
   process gets SIGUSR1; from the next frame on, KESSARIA_MEASURE_FRAMES frames are timed, then
   one line goes to stderr and the process ends:
     frames=N seconds=S cpu=P% fps=F p50_us=A p99_us=B max_us=C restarts=R peak_rss_kb=K
   CPU is the whole process (user + system, every thread) over the timed frames. Deadlines
   follow the pacers' own rule from the first timed frame: k/60 s apart, and a frame more than
   two frames late starts a new schedule (counted in restarts). Jitter is |start - deadline|,
   with each schedule's deadlines placed where its earliest frame allows (see Report). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t g_go = 0;
static int64_t* g_starts = NULL;
static int g_count = 0;
static int g_frames = 0;
static int64_t g_cpu0 = 0;

static void Go(int sig) {
  (void)sig;
  g_go = 1;
}

__attribute__((constructor)) static void Setup(void) {
  const char* frames = getenv("KESSARIA_MEASURE_FRAMES");
  g_frames = frames ? atoi(frames) : 600;
  if (g_frames < 2) g_frames = 2;
  g_starts = calloc((size_t)g_frames, sizeof *g_starts);
  signal(SIGUSR1, Go);
}

static int64_t Nanos(clockid_t id) {
  struct timespec t;
  clock_gettime(id, &t);
  return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int Compare(const void* a, const void* b) {
  const int64_t x = *(const int64_t*)a, y = *(const int64_t*)b;
  return x < y ? -1 : x > y;
}

static void Report(void) {
  const int64_t cpu = Nanos(CLOCK_PROCESS_CPUTIME_ID) - g_cpu0;
  const int64_t period = 1000000000LL / 60;
  int64_t* late = calloc((size_t)g_count, sizeof *late);
  int restarts = 0;
  /* The pacers' rule: deadlines at base + k/60 s; a frame more than two frames behind its
     deadline starts a new schedule from itself. The pacer's own base is not seen from here,
     and the first timed frame may itself start late, which would show every later frame as
     off by as much: so each schedule's base is the earliest start - k/60 s among its frames
     (a pacer never starts a frame before its deadline). */
  int* k = calloc((size_t)g_count, sizeof *k);
  int* first = calloc((size_t)g_count, sizeof *first); /* the first frame of i's schedule */
  int64_t base = g_starts[0];
  for (int i = 0, n = 0; i < g_count; ++i, ++n) {
    if (g_starts[i] > base + (int64_t)n * period + 2 * period) {
      ++restarts;
      base = g_starts[i];
      n = 0;
    }
    k[i] = n;
    first[i] = n == 0 ? i : first[i - 1];
  }
  for (int from = 0; from < g_count;) {
    int to = from + 1;
    while (to < g_count && first[to] == from) ++to;
    int64_t earliest = g_starts[from];
    for (int i = from; i < to; ++i) {
      const int64_t b = g_starts[i] - (int64_t)k[i] * 1000000000LL / 60;
      if (b < earliest) earliest = b;
    }
    for (int i = from; i < to; ++i) {
      const int64_t off = g_starts[i] - (earliest + (int64_t)k[i] * 1000000000LL / 60);
      late[i] = off < 0 ? -off : off;
    }
    from = to;
  }
  free(k);
  free(first);
  qsort(late, (size_t)g_count, sizeof *late, Compare);
  const double seconds = (g_starts[g_count - 1] - g_starts[0]) / 1e9;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  fprintf(stderr,
          "frames=%d seconds=%.3f cpu=%.1f%% fps=%.3f p50_us=%lld p99_us=%lld max_us=%lld "
          "restarts=%d peak_rss_kb=%ld\n",
          g_count, seconds, 100.0 * cpu / (seconds * 1e9), (g_count - 1) / seconds,
          (long long)(late[g_count / 2] / 1000), (long long)(late[g_count * 99 / 100] / 1000),
          (long long)(late[g_count - 1] / 1000), restarts, usage.ru_maxrss);
  _exit(0);
}

int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch) {
  static int (*real)(void*, const void*, const void*, int) = NULL;
  if (!real)
    real = (int (*)(void*, const void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateTexture");
  if (g_go && g_starts) {
    const int64_t now = Nanos(CLOCK_MONOTONIC);
    if (g_count == 0) g_cpu0 = Nanos(CLOCK_PROCESS_CPUTIME_ID);
    g_starts[g_count++] = now;
    if (g_count == g_frames) Report();
  }
  return real ? real(texture, rect, pixels, pitch) : -1;
}
