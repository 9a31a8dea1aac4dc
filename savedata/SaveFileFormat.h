#pragma once
// The save file, as the library's driver writes it into the save memory. Big-endian:
//
//   0x00  4     data size: the bytes of data that follow the header
//   0x04  32    first header text: the description's bytes, at most 32, then zeros
//   0x24  32    second header text: the same
//   0x44  4     header checksum: the sum of the 68 bytes before it, each taken as a
//               signed byte (-128 to 127), in 32 bits with wrap-around
//   0x48  size  the data
//   then zeros to the end of the last 16 KiB sector: the file is whole sectors long.
//
// The writer in tools/ (SaveFileWriter.h) and the driver both use these.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/BigEndian.h"

namespace Veskmc {

inline constexpr uint32_t kSaveFileSectorBytes = 0x4000;
// The title's save banner, written beside the first save file.
inline constexpr char kSaveBannerFileName[] = "banner.bin";
inline constexpr uint32_t kSaveHeaderTextBytes = 32;

struct SaveFileHeader {
  kestrel::be_u32 dataSize;
  uint8_t headerText1[kSaveHeaderTextBytes];
  uint8_t headerText2[kSaveHeaderTextBytes];
  kestrel::be_u32 checksum;
};
static_assert(offsetof(SaveFileHeader, headerText1) == 0x04);
static_assert(offsetof(SaveFileHeader, headerText2) == 0x24);
static_assert(offsetof(SaveFileHeader, checksum) == 0x44);
static_assert(sizeof(SaveFileHeader) == 72);

inline constexpr uint32_t kSaveFileHeaderBytes = sizeof(SaveFileHeader);
inline constexpr uint32_t kSaveFileChecksummedBytes = offsetof(SaveFileHeader, checksum);

// The checksum of the header's first 68 bytes.
uint32_t SaveFileHeaderChecksum(const uint8_t* header);

// The file's length for `dataSize` bytes of data: header and data in whole sectors.
constexpr uint64_t SaveFileLength(uint32_t dataSize) {
  const uint64_t used = uint64_t{kSaveFileHeaderBytes} + dataSize;
  return (used + kSaveFileSectorBytes - 1) / kSaveFileSectorBytes * kSaveFileSectorBytes;
}

// Any data size passes SaveFileFault's size check.
inline constexpr uint32_t kAnySaveDataSize = UINT32_MAX;

// What is wrong with a save file of `length` bytes whose header is `header` (null
// when the file is too short to hold one), or empty when nothing is: shorter than one
// sector, a checksum that does not match, a data size other than `expectedDataSize`,
// a length other than the header and data in whole sectors.
std::string SaveFileFault(const uint8_t* header, uint64_t length, uint32_t expectedDataSize);

}  // namespace Veskmc
