/*
 * Judges a save file by its header and length alone, never reading the data; tests run in order
 * and the first fault found is returned as text.
 */
#include "savedata/SaveFileFormat.h"

#include <cstring>

namespace Veskmc {

uint32_t SaveFileHeaderChecksum(const uint8_t* header) {
  uint32_t sum = 0;
  // Bytes from 0x80 up subtract through sign extension: 0xFF adds 0xFFFFFFFF, which wraps to -1.
  for (uint32_t i = 0; i < kSaveFileChecksummedBytes; ++i) sum += static_cast<uint32_t>(static_cast<int8_t>(header[i]));
  return sum;
}

std::string SaveFileFault(const uint8_t* header, uint64_t length, uint32_t expectedDataSize) {
  if (header == nullptr || length < kSaveFileSectorBytes) {
    return "cut short: " + std::to_string(length) + " bytes, less than one sector of " +
           std::to_string(kSaveFileSectorBytes);
  }
  SaveFileHeader fields;
  std::memcpy(&fields, header, sizeof fields);
  // Tested before dataSize is used, so a corrupted size is normally reported as damage, not as a
  // wrong size.
  if (SaveFileHeaderChecksum(header) != fields.checksum) return "the header's checksum does not match (damaged)";
  const uint32_t dataSize = fields.dataSize;
  if (expectedDataSize != kAnySaveDataSize && dataSize != expectedDataSize) {
    return "holds " + std::to_string(dataSize) + " bytes of data where " + std::to_string(expectedDataSize) +
           " are expected";
  }
  // 16312 data bytes and the 72-byte header fill one sector, 16384; one more byte makes it 32768.
  const uint64_t wanted = SaveFileLength(dataSize);
  if (length < wanted) {
    return "cut short: " + std::to_string(length) + " bytes of the " + std::to_string(wanted) + " its header gives";
  }
  if (length > wanted) {
    return "oversized: " + std::to_string(length) + " bytes where its header gives " + std::to_string(wanted);
  }
  return {};
}

}  // namespace Veskmc
