#pragma once
// Field types of console records: fixed byte order, byte-aligned, read and written
// like the plain value. Console records keep their big-endian layout for their whole
// life (files loaded as they stand, model data, GPU arrays); the few formats that
// are little-endian use the le_ types.

#include <bit>
#include <cstdint>

#include "platform/arena/ByteSwap.h"

namespace kestrel {

namespace byteorder_detail {

template <typename T, bool Big>
class Field {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  using Bits = std::conditional_t<sizeof(T) == 2, uint16_t,
                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

 public:
  Field() = default;
  Field(T value) { set(value); }  // NOLINT: assigned like the plain value
  Field& operator=(T value) {
    set(value);
    return *this;
  }
  operator T() const { return get(); }  // NOLINT

  T get() const { return std::bit_cast<T>(Load()); }
  void set(T value) { Store(std::bit_cast<Bits>(value)); }

 private:
  Bits Load() const {
    if constexpr (sizeof(T) == 2) return Big ? LoadBE16(bytes_) : LoadLE16(bytes_);
    else if constexpr (sizeof(T) == 4) return Big ? LoadBE32(bytes_) : LoadLE32(bytes_);
    else return Big ? LoadBE64(bytes_) : LoadLE64(bytes_);
  }
  void Store(Bits v) {
    if constexpr (sizeof(T) == 2) Big ? StoreBE16(bytes_, v) : StoreLE16(bytes_, v);
    else if constexpr (sizeof(T) == 4) Big ? StoreBE32(bytes_, v) : StoreLE32(bytes_, v);
    else Big ? StoreBE64(bytes_, v) : StoreLE64(bytes_, v);
  }

  uint8_t bytes_[sizeof(T)] = {};
};

}  // namespace byteorder_detail

using be_u16 = byteorder_detail::Field<uint16_t, true>;
using be_i16 = byteorder_detail::Field<int16_t, true>;
using be_u32 = byteorder_detail::Field<uint32_t, true>;
using be_i32 = byteorder_detail::Field<int32_t, true>;
using be_u64 = byteorder_detail::Field<uint64_t, true>;
using be_f32 = byteorder_detail::Field<float, true>;
using le_u16 = byteorder_detail::Field<uint16_t, false>;
using le_i16 = byteorder_detail::Field<int16_t, false>;
using le_u32 = byteorder_detail::Field<uint32_t, false>;
using le_i32 = byteorder_detail::Field<int32_t, false>;
using le_f32 = byteorder_detail::Field<float, false>;

static_assert(sizeof(be_u32) == 4 && alignof(be_u32) == 1);
static_assert(sizeof(be_f32) == 4 && alignof(be_f32) == 1);

// Loads and stores at a byte offset of a buffer, for readers that walk raw data.
inline float LoadBEFloat(const void* p) { return std::bit_cast<float>(LoadBE32(p)); }
inline void StoreBEFloat(void* p, float v) { StoreBE32(p, std::bit_cast<uint32_t>(v)); }
inline float LoadLEFloat(const void* p) { return std::bit_cast<float>(LoadLE32(p)); }

}  // namespace kestrel
