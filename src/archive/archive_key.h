// The 12-byte keys that scramble resource archives, and the scrambling step itself.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

using ArchiveKey = std::array<uint8_t, 12>;

// The key tried first: built from a fill pattern by a fixed byte-wise transformation.
ArchiveKey DefaultArchiveKey();
// The key tried when the default one does not give the magic: 12 equal bytes.
ArchiveKey FallbackArchiveKey();
// XORs n bytes that lie at file offset `offset` with the key (scrambles and descrambles).
void ScrambleBytes(const ArchiveKey& key, uint64_t offset, uint8_t* bytes, size_t n);
