// Loading the project's own art: the stage's images as the game loads them, against a plain
// single-threaded libpng decode of the same files; libpng against libspng on every image of
// the game; and the stored form (premultiplied pixels and row runs) against decoding.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/image_store.h"
#include "drawing/png_decode.h"
#include "files/file_limits.h"
#include "files/whole_file.h"
#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/scripted.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"
#include "stage/stage_state.h"

namespace {

void StartPlatform() {
  static bool started = false;
  if (started) return;
  started = true;
  if (chdir(KESSARIA_SOURCE_DIR) != 0) return;
  EnableScriptedMode(ScriptedConfig{});
  PlatformInit();
}

// The files LoadStageAssets loads in MODE_NORMAL.
std::vector<std::string> StageImagePaths() {
  std::vector<std::string> paths;
  for (int slot = 0; slot < IMG_COUNT; ++slot) {
    if (slot == IMG_BACKGROUND) {
      paths.emplace_back(kBackgroundFiles[0]);
    } else if (slot == IMG_CATCHER) {
      paths.emplace_back(kCatcherFiles[0]);
    } else if (slot == IMG_CATCHER_ACTION) {
      paths.emplace_back(kCatcherActionFiles[0]);
    } else {
      paths.emplace_back(kStageImageFiles[slot]);
    }
  }
  return paths;
}

// Every PNG under res/img, read once.
const std::vector<std::vector<uint8_t>>& GameImages() {
  static const std::vector<std::vector<uint8_t>> files = [] {
    std::vector<std::vector<uint8_t>> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(KESSARIA_SOURCE_DIR) / "res/img")) {
      if (entry.path().extension() != ".png") continue;
      std::vector<uint8_t> bytes;
      if (ReadWholeFile(entry.path().string().c_str(), bytes, kMaxImageSize) == ReadResult::kOk)
        all.push_back(bytes);
    }
    return all;
  }();
  return files;
}

// libpng's simplified API, straight to RGBA: the plainest decode there is.
bool DecodeLibpngRgba(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool DecodeSpngRgba(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return false;
  size_t size = 0;
  bool ok = spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 &&
            spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
  if (ok) {
    rgba.resize(size);
    ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
  }
  spng_ctx_free(ctx);
  return ok;
}

void BM_LoadStageAssets(benchmark::State& state) {
  StartPlatform();
  for (auto _ : state) {
    FreeAllImages(0);
    StageState s{};
    LoadStageAssets(s);
    benchmark::DoNotOptimize(s.images[0]);
  }
}
// Wall time, and in the CPU column the whole process's CPU time (every decoding thread).
BENCHMARK(BM_LoadStageAssets)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The same images one LoadImage after another, as the stage loaded them before the pool.
void BM_LoadStageImages_OneByOne(benchmark::State& state) {
  StartPlatform();
  const std::vector<std::string> paths = StageImagePaths();
  for (auto _ : state) {
    FreeAllImages(0);
    for (const std::string& path : paths) benchmark::DoNotOptimize(LoadImage(path.c_str()));
  }
}
BENCHMARK(BM_LoadStageImages_OneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeStageImages_Libpng(benchmark::State& state) {
  if (chdir(KESSARIA_SOURCE_DIR) != 0) state.SkipWithError("no source folder");
  const std::vector<std::string> paths = StageImagePaths();
  std::vector<uint8_t> bytes, rgba;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      if (ReadWholeFile(path.c_str(), bytes, kMaxImageSize) != ReadResult::kOk ||
          !DecodeLibpngRgba(bytes, rgba)) {
        state.SkipWithError("decode failed");
      }
      benchmark::DoNotOptimize(rgba.data());
    }
  }
}
BENCHMARK(BM_DecodeStageImages_Libpng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's decoder (libpng, to 0xAARRGGBB words) on every image of the game.
void BM_Png_Libpng(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& bytes : GameImages()) {
      DecodedPng png;
      if (!DecodePng(bytes.data(), bytes.size(), png)) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(png.pixels.data());
    }
  }
}
BENCHMARK(BM_Png_Libpng)->Unit(benchmark::kMillisecond);

void BM_Png_Spng(benchmark::State& state) {
  std::vector<uint8_t> rgba;
  for (auto _ : state) {
    for (const auto& bytes : GameImages()) {
      if (!DecodeSpngRgba(bytes, rgba)) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(rgba.data());
    }
  }
}
BENCHMARK(BM_Png_Spng)->Unit(benchmark::kMillisecond);

// The stored form (opacity, premultiplied pixels, straight changes, row runs) of every image
// of the game, built row by row from pixels decoded beforehand.
void BM_PrepareImages(benchmark::State& state) {
  std::vector<DecodedPng> decoded;
  for (const auto& bytes : GameImages()) {
    decoded.emplace_back();
    DecodePng(bytes.data(), bytes.size(), decoded.back());
  }
  for (auto _ : state) {
    for (const DecodedPng& png : decoded) {
      StoredImage image = PrepareImage("", png.width, png.height, png.pixels);
      benchmark::DoNotOptimize(image.runs.data());
    }
  }
}
BENCHMARK(BM_PrepareImages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
