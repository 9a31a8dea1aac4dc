/*
 * Moves integers of 16, 32 and 64 bits between memory and host values through memcpy, so the
 * pointer needs no alignment. The big-endian functions swap the bytes and the little-endian ones
 * copy them unchanged, which relies on a little-endian host.
 */
#pragma once
// Loads and stores of big- and little-endian values at any byte alignment. The
// console was big-endian; this host is little-endian.

#include <cstdint>
#include <cstring>

namespace kestrel {

// Bytes 12 34 (hex) are first read as 0x3412, and the swap makes that 0x1234.
inline uint16_t LoadBE16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap16(v);
}
inline uint32_t LoadBE32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap32(v);
}
inline uint64_t LoadBE64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}
// The swap changes only the by-value parameter, not the caller's variable.
inline void StoreBE16(void* p, uint16_t v) {
  v = __builtin_bswap16(v);
  std::memcpy(p, &v, sizeof v);
}
inline void StoreBE32(void* p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}
inline void StoreBE64(void* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof v);
}

inline uint16_t LoadLE16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t LoadLE32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint64_t LoadLE64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreLE16(void* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
// The value 44 is stored as the bytes 2C 00 00 00.
inline void StoreLE32(void* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline void StoreLE64(void* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace kestrel
