// Archive decoding speed beside zlib and LZ4 on the same data (the game's res/ folder and a
// 16 MB mix of image pixels and PCM audio), the compressed sizes, and opening a member.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/lz_decode.h"
#include "archive/lz_encode.h"
#include "files/whole_file.h"
#include "platform/resource_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// One piece of data compressed three ways.
struct Stream {
  Bytes plain;
  Bytes lz;
  Bytes zlib;
  Bytes lz4;
};

// A set holds one stream per file, or a single stream for the mix. The byte totals start at zero
// and are summed by Finish, so the streams have to be in place before it runs.
struct DataSet {
  std::string name;
  std::vector<Stream> streams;
  size_t plainBytes = 0;
  size_t lzBytes = 0;
  size_t zlibBytes = 0;
  size_t lz4Bytes = 0;
  size_t archiveBytes = 0;  // what rsf pack writes (format 3, stored where nothing is saved)
};

// A xorshift step over 64 bits of state that returns bits 16 to 47. The state must never be zero,
// because zero would map to itself forever. Callers pass the state along by reference, so a fixed
// seed gives the same data on every run.
uint32_t Next(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<uint32_t>(state >> 16);
}

// 1 MB of 512x512 RGBA sprite art: transparent background, shaded discs and boxes, outlines.
void AppendImage(Bytes& out, uint64_t& rng) {
  const int w = 512, h = 512;
  Bytes img(size_t{w} * h * 4, 0);
  for (int shape = 0; shape < 40; ++shape) {
    // The centre lies anywhere in the image and the radius runs from 8 to 67, so a shape may hang
    // over the border. The loops below clip it to the image.
    const auto cx = static_cast<int>(Next(rng) % w), cy = static_cast<int>(Next(rng) % h),
               r = static_cast<int>(8 + Next(rng) % 60);
    uint8_t cr = Next(rng), cg = Next(rng), cb = Next(rng);
    bool disc = Next(rng) % 2;
    bool noisy = Next(rng) % 3 == 0;
    for (int y = std::max(0, cy - r); y < std::min(h, cy + r); ++y) {
      for (int x = std::max(0, cx - r); x < std::min(w, cx + r); ++x) {
        int dx = x - cx, dy = y - cy;
        int d2 = dx * dx + dy * dy;
        if (disc && d2 > r * r) continue;
        // For a disc the outline is the ring beyond radius r - 2. For a box it is the pixels more
        // than r - 3 from the centre on either axis.
        bool edge = disc ? d2 > (r - 2) * (r - 2) : (std::abs(dx) > r - 3 || std::abs(dy) > r - 3);
        // Shading goes from lighter at the top to darker at the bottom. With r = 20 and dy = -10
        // the shade is -24, so subtracting it brightens each channel by 24; the clamp below keeps
        // the sum from wrapping in a byte.
        int shade = (dy * 48) / r;
        // Noise from -2 to 2, drawn per pixel. Only noisy shapes advance the generator here, so
        // changing this condition changes all the data that follows.
        int n = noisy ? static_cast<int>(Next(rng) % 5) - 2 : 0;
        uint8_t* p = &img[(size_t{static_cast<size_t>(y)} * w + x) * 4];
        p[0] = edge ? 0 : static_cast<uint8_t>(std::clamp(cr - shade + n, 0, 255));
        p[1] = edge ? 0 : static_cast<uint8_t>(std::clamp(cg - shade + n, 0, 255));
        p[2] = edge ? 0 : static_cast<uint8_t>(std::clamp(cb - shade + n, 0, 255));
        p[3] = 255;
      }
    }
  }
  out.insert(out.end(), img.begin(), img.end());
}

// 1 MB of 16-bit stereo PCM: enveloped tones with a little noise, and stretches of silence.
void AppendAudio(Bytes& out, uint64_t& rng) {
  // Four bytes per frame (two channels of 16 bits) make 262144 frames, just under six seconds at
  // 44100 Hz.
  const size_t frames = (1 << 20) / 4;
  double f1 = 110 + Next(rng) % 800, f2 = 220 + Next(rng) % 1600;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / 44100.0;
    // 11025 frames are a quarter of a second. Every fourth quarter is silent, and in the others
    // the envelope starts again at 1 and decays to about 0.47.
    double env = (i / 11025) % 4 == 3 ? 0.0 : std::exp(-3.0 * std::fmod(t, 0.25));
    double s = env * (0.5 * std::sin(2 * M_PI * f1 * t) + 0.3 * std::sin(2 * M_PI * f2 * t));
    // Silence gets no noise, so those stretches are runs of exact zero bytes.
    int noise = env > 0 ? static_cast<int>(Next(rng) % 64) - 32 : 0;
    // The two tones peak below 0.8, so the left channel stays within 0.8 * 12000 + 32 = 9632 and
    // fits in 16 bits.
    int16_t left = static_cast<int16_t>(s * 12000 + noise);
    int16_t right = static_cast<int16_t>(s * 9000 - noise);
    for (int16_t v : {left, right}) {
      // Low byte first: -2 is 0xFFFE and is written as FE, FF.
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
  }
}

// Takes the data by value so that callers can move it in. A failing zlib or LZ4 compressor aborts
// the program, since no comparison could be made without its stream.
Stream Compress(Bytes plain) {
  Stream s;
  s.plain = std::move(plain);
  s.lz = LzEncode(s.plain.data(), s.plain.size());
  // zn goes in as the room available and comes back as the size written, which is why the buffer
  // is resized both before and after the call.
  uLongf zn = compressBound(s.plain.size());
  s.zlib.resize(zn);
  if (compress2(s.zlib.data(), &zn, s.plain.data(), s.plain.size(), 6) != Z_OK) std::abort();
  s.zlib.resize(zn);
  s.lz4.resize(LZ4_compressBound(static_cast<int>(s.plain.size())));
  int n = LZ4_compress_default(reinterpret_cast<const char*>(s.plain.data()),
                               reinterpret_cast<char*>(s.lz4.data()),
                               static_cast<int>(s.plain.size()), static_cast<int>(s.lz4.size()));
  // LZ4 reports failure as 0, not as an error code.
  if (n <= 0) std::abort();
  s.lz4.resize(n);
  return s;
}

// Adds up the sizes of all streams and builds one archive from the same files. archiveBytes stays
// 0 if there are no files or the build fails.
void Finish(DataSet& set, const std::vector<ArchiveInput>& files) {
  for (const Stream& s : set.streams) {
    set.plainBytes += s.plain.size();
    set.lzBytes += s.lz.size();
    set.zlibBytes += s.zlib.size();
    set.lz4Bytes += s.lz4.size();
  }
  Bytes archive;
  std::string error;
  if (!files.empty() && BuildArchive(files, ArchiveOptions{}, archive, error)) {
    set.archiveBytes = archive.size();
  }
}

const DataSet& ResFolder() {
  // Built on the first call and kept for the rest of the run. Pick makes that call before the
  // timed loop, so reading and compressing are not measured.
  static const DataSet set = [] {
    DataSet s;
    s.name = "res";
    std::vector<ArchiveInput> files;
    const fs::path root = fs::path(KESSARIA_SOURCE_DIR) / "res";
    std::error_code ec;
    // The error code overloads end the walk on a missing folder where the others would throw. The
    // set then has no streams, and Pick skips the benchmark.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      Bytes bytes;
      if (ReadWholeFile(it->path().c_str(), bytes, kMaxResourceSize) != ReadResult::kOk ||
          bytes.empty())
        continue;
      // The archive input takes its copy of the bytes here, before the next line moves them away;
      // the two lines can't be swapped.
      files.push_back({fs::relative(it->path(), root).generic_string(), bytes});
      s.streams.push_back(Compress(std::move(bytes)));
    }
    Finish(s, files);
    return s;
  }();
  return set;
}

const DataSet& Mix() {
  static const DataSet set = [] {
    DataSet s;
    s.name = "mix16";
    uint64_t rng = 0x9E3779B97F4A7C15ull;
    Bytes plain;
    // Eight rounds of 1 MB of image and 1 MB of audio give 16 MB, compressed as one stream.
    for (int i = 0; i < 8; ++i) {
      AppendImage(plain, rng);
      AppendAudio(plain, rng);
    }
    // Copies the data before it is moved into Compress below.
    std::vector<ArchiveInput> files = {{"mix.bin", plain}};
    s.streams.push_back(Compress(std::move(plain)));
    Finish(s, files);
    return s;
  }();
  return set;
}

// Argument 0 selects the res folder, anything else the mix. Returns null after marking the run as
// skipped, and the caller must then return without entering its loop.
const DataSet* Pick(benchmark::State& state) {
  const DataSet& set = state.range(0) == 0 ? ResFolder() : Mix();
  if (set.streams.empty()) {
    state.SkipWithError("res/ holds no files yet");
    return nullptr;
  }
  state.SetLabel(set.name);
  state.counters["plain_bytes"] = static_cast<double>(set.plainBytes);
  state.counters["lz_bytes"] = static_cast<double>(set.lzBytes);
  state.counters["zlib6_bytes"] = static_cast<double>(set.zlibBytes);
  state.counters["lz4_bytes"] = static_cast<double>(set.lz4Bytes);
  state.counters["rsf_bytes"] = static_cast<double>(set.archiveBytes);
  return &set;
}

// One buffer shared by the three decoders, sized for the largest stream before timing starts.
// Every stream is decoded to its beginning, so each overwrites the one before.
Bytes& Output(const DataSet& set) {
  static Bytes out;
  size_t most = 0;
  for (const Stream& s : set.streams) most = std::max(most, s.plain.size());
  out.resize(most);
  return out;
}

void BM_Lz_Decode(benchmark::State& state) {
  const DataSet* set = Pick(state);
  if (!set) return;
  Bytes& out = Output(*set);
  for (auto _ : state) {
    for (const Stream& s : set->streams) {
      // The decoder gets the codes without their header, so byte 8 of the encoded data and the
      // plain size are passed separately.
      if (!LzDecodeCodes(s.lz.data() + kLzHeaderSize, s.lz.size() - kLzHeaderSize, s.lz[8],
                         out.data(), s.plain.size())) {
        state.SkipWithError("decode failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  // After the loop the buffer starts with the last stream decoded, so only that one can be
  // compared. Bytes beyond its length may be left from a longer stream.
  if (!set->streams.empty() && !std::equal(set->streams.back().plain.begin(),
                                           set->streams.back().plain.end(), out.begin())) {
    state.SkipWithError("decoded bytes differ");
  }
  // Throughput counts decompressed bytes in all three decoders, so their rates can be compared
  // whatever their compression ratios.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set->plainBytes));
}

void BM_Zlib_Inflate(benchmark::State& state) {
  const DataSet* set = Pick(state);
  if (!set) return;
  Bytes& out = Output(*set);
  for (auto _ : state) {
    for (const Stream& s : set->streams) {
      // uncompress overwrites n with the size it produced, so it is set again for each stream.
      uLongf n = s.plain.size();
      if (uncompress(out.data(), &n, s.zlib.data(), s.zlib.size()) != Z_OK) {
        state.SkipWithError("inflate failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set->plainBytes));
}

void BM_Lz4_Decompress(benchmark::State& state) {
  const DataSet* set = Pick(state);
  if (!set) return;
  Bytes& out = Output(*set);
  for (auto _ : state) {
    for (const Stream& s : set->streams) {
      // A negative result means malformed input or too little room; the output limit is exactly
      // the plain size.
      if (LZ4_decompress_safe(reinterpret_cast<const char*>(s.lz4.data()),
                              reinterpret_cast<char*>(out.data()), static_cast<int>(s.lz4.size()),
                              static_cast<int>(s.plain.size())) < 0) {
        state.SkipWithError("LZ4 failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set->plainBytes));
}

// Open and read a 2 KB member from an archive that is already open (0: stored, 1: compressed).
void BM_Archive_OpenMember(benchmark::State& state) {
  const fs::path old = fs::current_path();
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/kessaria_bench_XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temp folder");
    return;
  }
  // The member paths below are relative, so the whole process moves to the temporary folder and
  // must move back at the end.
  fs::current_path(pattern);
  std::vector<ArchiveInput> files;
  uint64_t rng = 7;
  for (int i = 0; i < 40; ++i) {
    Bytes bytes(2048);
    for (size_t k = 0; k < bytes.size(); ++k) {
      // Even files repeat each value from 0 to 6 in runs of 16 bytes, which compresses well. That
      // makes file20 the compressed member and file21 the stored one.
      bytes[k] = static_cast<uint8_t>(i % 2 ? Next(rng) : (k / 16) % 7);  // odd: incompressible
    }
    files.push_back({"img/file" + std::to_string(i) + ".png", bytes});
  }
  Bytes archive;
  std::string error;
  BuildArchive(files, ArchiveOptions{}, archive, error);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the archive is first opened.
  std::ofstream("res.rsf", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<long>(archive.size()));
  UseArchives(1);
  SetArchiveExtension("rsf");
  const std::string path = state.range(0) ? "res/img/file20.png" : "res/img/file21.png";
  Bytes out;
  FileReadAll(path.c_str(), out, kMaxResourceSize);  // warms the archive and the remembered folder
  uint8_t buffer[4096];
  for (auto _ : state) {
    int f = FileOpen(path.c_str());
    // The buffer is twice the member's size, so a read that returned too much would also fail the
    // check below.
    int64_t n = FileRead(f, buffer, sizeof buffer);
    FileClose(f);
    if (n != 2048) {
      state.SkipWithError("member not read");
      // Leaves the loop instead of returning, so that the cleanup below still runs.
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetLabel(state.range(0) ? "compressed" : "stored");
  // Files are closed and the old folder restored before the temporary one is deleted. The pattern
  // is an absolute path, so it still names that folder after the move.
  CloseAllFiles();
  UseArchives(0);
  fs::current_path(old);
  fs::remove_all(pattern);
}

}  // namespace

BENCHMARK(BM_Lz_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Zlib_Inflate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lz4_Decompress)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Archive_OpenMember)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
