#pragma once
// Level data names a surface by the CRC-32 of its name; sounds number it (the surface
// sounds of audio/GameSoundNames.h). The table translates one into the other: one row
// per named surface but "Helmet", sorted once by the CRC as a signed value so that a
// lookup is a binary search.

#include <cstdint>

struct CrcToEnumRow {
  uint32_t crc;
  int surface;
};

class CrcToEnumLookup {
 public:
  static constexpr int kNumEntries = 29;
  // The surface sound of a name's CRC; 0 (no surface) when no row has it.
  static int Lookup(uint32_t crc);
  // The rows in search order.
  static const CrcToEnumRow* GetRows();
  // Orders two rows by their CRCs as signed 32-bit values: 1, 0 or -1.
  static int ComparisonFunc(const void* a, const void* b);
};
