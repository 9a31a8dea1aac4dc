#pragma once
// The hash the writers' match finders chain positions by: the three bytes at a
// position, multiplied by 2^32 over the golden ratio, the top `bits` bits kept.
// Header only.

#include <cstdint>

namespace kestrel::tools {

inline uint32_t ThreeByteHash(const uint8_t* p, int bits) {
  const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  return (v * 2654435761u) >> (32 - bits);
}

}  // namespace kestrel::tools
