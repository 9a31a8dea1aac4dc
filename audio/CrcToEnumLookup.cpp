/*
 * Hashes the surface names into a table on first use, sorts it, and answers lookups by binary
 * search. Sorting and searching share one comparison function, so a change to the order reaches
 * both.
 */
#include "audio/CrcToEnumLookup.h"

#include <cstdlib>

#include "audio/GameSoundNames.h"
#include "core/CRC32.h"

namespace {

// The named surfaces that level data may give, by surface number.
constexpr int kLookupSurfaces[CrcToEnumLookup::kNumEntries] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                               11, 12, 13, 14, 15, 16, 17, 19, 20, 21,
                                                               22, 23, 24, 34, 35, 37, 38, 41, 42};

struct CrcToEnumTable {
  CrcToEnumRow rows[CrcToEnumLookup::kNumEntries];
  CrcToEnumTable() {
    for (int i = 0; i < CrcToEnumLookup::kNumEntries; ++i) {
      rows[i] = {ZQ::CRC32::CalcString(Vantor::SurfaceSoundName(kLookupSurfaces[i])), kLookupSurfaces[i]};
    }
    std::qsort(rows, CrcToEnumLookup::kNumEntries, sizeof(CrcToEnumRow), CrcToEnumLookup::ComparisonFunc);
  }
};

// The function-local static is built by the first call and stays unchanged afterwards.
const CrcToEnumTable& CrcToEnumSorted() {
  static const CrcToEnumTable s_table;
  return s_table;
}

}  // namespace

// Compares instead of subtracting, because the difference of two signed 32-bit values can
// overflow. CRCs from 0x80000000 up become negative, so 0xFFFFFFFF sorts before 0.
int CrcToEnumLookup::ComparisonFunc(const void* a, const void* b) {
  const auto left = static_cast<int32_t>(static_cast<const CrcToEnumRow*>(a)->crc);
  const auto right = static_cast<int32_t>(static_cast<const CrcToEnumRow*>(b)->crc);
  return left > right ? 1 : (left == right ? 0 : -1);
}

int CrcToEnumLookup::Lookup(uint32_t crc) {
  const CrcToEnumRow key{crc, 0};
  const void* row = std::bsearch(&key, CrcToEnumSorted().rows, kNumEntries, sizeof(CrcToEnumRow), ComparisonFunc);
  // 0 can stand for a miss because no row has surface 0.
  return row != nullptr ? static_cast<const CrcToEnumRow*>(row)->surface : 0;
}

const CrcToEnumRow* CrcToEnumLookup::GetRows() { return CrcToEnumSorted().rows; }
