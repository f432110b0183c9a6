// The batch decoder: workers take the next file, largest first, by an atomic index, so large
// and small files share out evenly; each result goes to its own slot, so the order never
// depends on timing.
#include "drawing/image_batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <system_error>
#include <thread>

#include "drawing/png_decode.h"

std::optional<StoredImage> DecodeImage(const std::string& path, const std::vector<uint8_t>& bytes) {
  PngRowReader reader;
  if (!reader.Open(bytes.data(), bytes.size())) return std::nullopt;
  StoredImageBuilder builder(path, reader.Width(), reader.Height());
  for (int y = 0; y < reader.Height(); ++y) {
    const uint32_t* row = reader.NextRow();
    if (row == nullptr) return std::nullopt;
    builder.AddRow(row);
  }
  if (!reader.Finish()) return std::nullopt;
  return builder.Finish();
}

std::vector<std::optional<StoredImage>> DecodeImageBatch(const std::vector<EncodedImage>& files,
                                                         int threads) {
  std::vector<std::optional<StoredImage>> results(files.size());
  // Largest files first, so no worker is left with a big one after the others have finished.
  std::vector<size_t> order(files.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return files[a].bytes.size() > files[b].bytes.size();
  });
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      for (size_t k = next++; k < files.size() && !failed; k = next++) {
        const size_t i = order[k];
        results[i] = DecodeImage(files[i].path, files[i].bytes);
      }
    } catch (...) {
      // Out of memory: the first failure is passed on to the caller once all have stopped.
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  const size_t helpers =
      std::min(files.size(), static_cast<size_t>(std::max(threads, 1))) - (files.empty() ? 0 : 1);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer workers do it
    }
  }
  work();  // the calling thread is one of the workers
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return results;
}
