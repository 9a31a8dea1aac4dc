// Arbitrary bytes as a relocatable archive buffer: checking and lookups stay inside
// the buffer, and every sub-block handed out lies within it. The buffer is a block of
// exactly the input's size so that any read past it is reported.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/CRtcFile.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

volatile uint8_t g_sink = 0;

void Release(void* buffer) { delete[] static_cast<uint8_t*>(buffer); }

void LookUp(const CRtcFile& file, const uint8_t* buffer, size_t size, int32_t id) {
  RelocationTable table;
  table.id = id;
  if (file.GetRelocationTable(table)) {
    const auto* start = static_cast<const uint8_t*>(table.data);
    Check(table.size >= 0 && start >= buffer && start + table.size <= buffer + size);
    // Touch both ends of the sub-block: a block reaching outside the buffer is reported.
    if (table.size > 0) g_sink = static_cast<uint8_t>(start[0] ^ start[table.size - 1]);
  } else {
    Check(table.data == nullptr && table.size == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  auto* buffer = new uint8_t[size > 0 ? size : 1];
  if (size > 0) std::memcpy(buffer, data, size);
  CRtcFile file;
  file.SetArchiveBuffer(buffer, static_cast<uint32_t>(size), Release, "fuzz.rtc");

  // Lookups before the check, then after it, for ids near the ones the buffer holds.
  const int32_t ids[] = {0, 1, -1, INT32_MIN, INT32_MAX};
  for (int32_t id : ids) LookUp(file, buffer, size, id);
  const bool accepted = file.Dearchive();
  for (size_t at = 24; at + 4 <= size && at < 24 + 12 * 16; at += 12) {
    const int32_t id =
        static_cast<int32_t>(uint32_t{buffer[at]} << 24 | uint32_t{buffer[at + 1]} << 16 |
                             uint32_t{buffer[at + 2]} << 8 | buffer[at + 3]);
    RelocationTable table;
    table.id = id;
    const bool found = file.GetRelocationTable(table);
    if (!accepted) Check(!found);
    LookUp(file, buffer, size, id);
  }
  for (int32_t id : ids) LookUp(file, buffer, size, id);
  return 0;
}
