// bytes=A-B, bytes=A- and bytes=-N; anything else, and any list, is the whole file.
#include "board/board_range.h"

#include <limits>

#include "board/board_http_message.h"

namespace {

// A position or a length: digits only, as every number the board reads.
bool Number(std::string_view text, uint64_t& out) {
  // Digits past the int64 maximum give no value, so the header that holds them is ignored and the
  // cast below keeps the number as it is.
  const auto value = ParseWholeNumber(text, 0, std::numeric_limits<int64_t>::max());
  if (!value) return false;
  out = static_cast<uint64_t>(*value);
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Anything it cannot use returns whole, with first 0 and length size, so callers can send first
// and length without looking at the kind.
ByteRange ParseByteRange(std::string_view header, uint64_t size) {
  ByteRange whole;
  whole.length = size;
  header = Trim(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return whole;
  const std::string_view ranges = Trim(header.substr(kUnit.size()));
  if (ranges.find(',') != std::string_view::npos) return whole;
  const size_t dash = ranges.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view from = Trim(ranges.substr(0, dash)), to = Trim(ranges.substr(dash + 1));
  ByteRange part;
  part.kind = ByteRange::kPart;
  uint64_t a = 0, b = 0;
  if (from.empty()) {
    // The last N bytes.
    if (!Number(to, b) || b == 0) return whole;
    // An empty file has no last bytes, so a suffix of any length cannot be met.
    if (size == 0) return ByteRange{ByteRange::kUnsatisfiable, 0, 0};
    // For 1000 bytes, bytes=-300 gives first 700 and length 300; bytes=-5000 is cut to all 1000,
    // still as a part.
    part.length = b < size ? b : size;
    part.first = size - part.length;
    return part;
  }
  if (!Number(from, a)) return whole;
  if (to.empty()) {
    // An open end becomes the largest number, which the cut to size - 1 below turns into the last
    // byte.
    b = UINT64_MAX;
  } else if (!Number(to, b) || b < a) {
    return whole;
  }
  // Must come before size - 1 is taken: with size 0 every start ends here, so the subtraction
  // cannot wrap.
  if (a >= size) return ByteRange{ByteRange::kUnsatisfiable, 0, 0};
  if (b >= size) b = size - 1;
  part.first = a;
  // Both ends are included: bytes=0-99 is 100 bytes.
  part.length = b - a + 1;
  return part;
}
