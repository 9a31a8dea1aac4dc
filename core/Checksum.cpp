/*
 * Hashes text through the shared CRC routine, turning a flag into its folding mode.
 */
#include "core/Checksum.h"

#include "core/CRC32Private.h"

namespace Vantor::Checksum {

uint32_t CRC32::Compute(const char* text, uint32_t seed, bool caseSensitive) {
  using kestrel::core::TextFold;
  // Folded, "{" (0x7B) hashes the same as "[" (0x5B).
  return kestrel::core::Crc32OfText(text, seed,
                                    caseSensitive ? TextFold::None : TextFold::ClearBit5);
}

}  // namespace Vantor::Checksum
