// Arbitrary bytes as a packed resource archive: the header and directory checks,
// lookups by index and name CRC, and the decoding of every member into an output of
// exactly its unpacked size, fed in pieces (a decoder keeps its state across them).
// The input is copied into a block of exactly its size so that any read past it is
// reported.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/RezDecoders.h"
#include "core/RezDirectory.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr uint32_t kLargestOutput = 1u << 20;

void DecodeMember(const uint8_t* file, size_t size, const RezEntry& entry, size_t piece) {
  if (entry.dataOffset == 0 || entry.unpackedSize > kLargestOutput) return;
  std::unique_ptr<uint8_t[]> out(new uint8_t[entry.unpackedSize > 0 ? entry.unpackedSize : 1]);
  const uint32_t method = RezEntryMethod(entry);
  if (method == kRezStored) {
    Check(uint64_t{entry.dataOffset} + entry.unpackedSize <= size);
    std::memcpy(out.get(), file + entry.dataOffset, entry.unpackedSize);
    return;
  }
  Check(uint64_t{entry.dataOffset} + entry.storedSize <= size);
  if (method == kRezNoDecoder) return;
  const RezDecodeFunction decoder = method == kRezLZSS ? DLZSS : DRLE;
  RezDecodeState state;
  RezDecodeBegin(state, out.get(), entry.unpackedSize);
  for (uint32_t at = 0; at < entry.storedSize; at += static_cast<uint32_t>(piece)) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(piece, entry.storedSize - at));
    const RezDecodeResult result = decoder(state, file + entry.dataOffset + at, n);
    Check(state.position <= entry.unpackedSize);
    if (result == RezDecodeResult::kCorrupt) break;
  }
  Check(state.result != RezDecodeResult::kDone || state.position == entry.unpackedSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false), true);
  (void)quiet;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const uint8_t* file = copy.get();

  uint32_t groupCount = 0;
  uint32_t directorySize = 0;
  if (!RezReadHeader("fuzz.rez", file, size, &groupCount, &directorySize)) return 0;
  Check(uint64_t{kRezHeaderSize} + directorySize <= size);
  RezDirectory directory;
  if (!RezBuildDirectory("fuzz.rez", file + kRezHeaderSize, directorySize, groupCount, 0, size,
                         &directory)) {
    Check(directory.memory == nullptr && directory.crcIndex == nullptr);
    return 0;
  }
  // The last byte chooses the piece size: 1 to 64 bytes, or everything at once.
  const size_t piece = size > 0 && data[size - 1] < 0xC0 ? 1 + data[size - 1] % 64 : size + 1;
  uint32_t named = 0;
  RezForEachEntry(directory, [&](uint32_t index, const RezEntry& entry) {
    Check(RezFindEntry(directory, index) != nullptr);
    Check(RezEntryRefCount(entry) == 0 && !entry.block);
    if (const char* name = RezEntryName(directory, entry)) {
      ++named;
      const auto* at = reinterpret_cast<const uint8_t*>(name);
      Check(at >= directory.memory + directory.namesStart &&
            at + std::strlen(name) < directory.memory + directory.memorySize);
      RezCRC_t pair;
      Check(RezFindCRC(directory, ZQ::CRC32::CalcIString(name), &pair));
    }
    DecodeMember(file, size, entry, piece);
  });
  Check(named == directory.namedCount);
  RezReleaseDirectory(&directory);
  return 0;
}
