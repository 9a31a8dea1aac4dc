#pragma once
// The resource library's CRC of a name. It is the same CRC as ZQ::CRC32 (the
// common one, zlib's) with a seed to continue from and its own way of ignoring case.

#include <cstdint>

namespace Vantor::Checksum {

struct CRC32 {
  // Continues the CRC `seed` (0 for a first hash) over the text's bytes up to its
  // zero. When caseSensitive is false every byte is first AND-ed with 0xDF: letters
  // become upper case, but digits and punctuation change too ("1", 0x31, is hashed as
  // 0x11), so this is not ZQ::CRC32::CalcIString and the two must not be mixed.
  // With seed 0 and caseSensitive true it equals ZQ::CRC32::CalcString, which is how
  // resource ids are made. A null or empty text returns the seed.
  static uint32_t Compute(const char* text, uint32_t seed, bool caseSensitive);
};

}  // namespace Vantor::Checksum
