// The hash that tells one replay file from another on the board: SHA-256 of its bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

using ReplayHash = std::array<uint8_t, 32>;

// SHA-256 of size bytes.
ReplayHash HashReplay(const uint8_t* data, size_t size);
