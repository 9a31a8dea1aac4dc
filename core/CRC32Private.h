#pragma once
// The one text loop behind every name hash of core/ (ZQ::CRC32 and
// Vantor::Checksum::CRC32). Internal to core/: other folders call those two.

#include <cstdint>

namespace kestrel::core {

// What happens to each byte of a text before it enters the CRC.
enum class TextFold {
  None,          // hashed as it is
  AsciiLetters,  // a to z become A to Z; every other byte as it is
  ClearBit5,     // AND 0xDF: upper-cases letters, but also moves digits and punctuation
};

// Continues the CRC `seed` (a previous result, or 0 for a first call) over the
// bytes of a zero-terminated text, folded as asked. A null text returns the seed.
uint32_t Crc32OfText(const char* text, uint32_t seed, TextFold fold);

}  // namespace kestrel::core
