// The Range header of a GET, taken only as one range of bytes: a client that asks for several
// gets the whole file, so no answer is ever longer than the file itself.
#pragma once
#include <cstdint>
#include <string_view>

struct ByteRange {
  enum Kind {
    kWhole,          // no usable single range: send the whole file (200)
    kPart,           // send bytes first to first + length - 1 (206)
    kUnsatisfiable,  // one range that starts past the end (416)
  } kind = kWhole;
  uint64_t first = 0;
  uint64_t length = 0;
};

// What header (the Range header's value, "" when absent) asks of a file of size bytes.
ByteRange ParseByteRange(std::string_view header, uint64_t size);
