// Arbitrary bytes as an archive header: every lookup must stay inside the buffer and
// agree with the header check. The input is copied into a block of exactly its size
// so that any read past it is reported.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/BIG.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const uint8_t* header = copy.get();

  const int type = BIG_typeofheader(header, size);
  Check(type == BIG2_typeofheader(header, size));
  Check(type == 0 || type == 1 || type == 3);
  const uint32_t headerSize = BIG_sizeofheader(header, size);
  Check(headerSize == BIG2_sizeofheader(header, size));
  Check(type != 0 || headerSize == 0);
  const BigHeaderStatus status = BIG_checkheader(header, size, nullptr);
  BIG_statustext(status);

  int32_t number = 0;
  uint32_t value = 0;
  const int trailer = BIG2_debuginfo(header, size, &number, &value);
  Check(trailer == 0 || (trailer == 8 && number >= 0 && number <= 999));

  const int32_t count = BIG_count(header, size);
  Check(count >= 0);
  Check(count == 0 || status == BigHeaderStatus::Ok);

  // Every member by index: its name leads back to an entry by name lookup.
  char name[64];
  const int32_t limit = count < 256 ? count + 1 : 256;
  for (int32_t index = 0; index < limit; ++index) {
    uint32_t offset = 0, memberSize = 0;
    const char* stored = BIG_locateentryz(header, size, nullptr, index, &offset, &memberSize);
    if (index < count) Check(stored != nullptr);
    if (stored == nullptr) {
      Check(offset == 0 && memberSize == 0);
      continue;
    }
    Check(reinterpret_cast<const uint8_t*>(stored) >= header + 6 &&
          reinterpret_cast<const uint8_t*>(stored) < header + size);
    Check(BIG_locateentryz(header, size, stored, 0, nullptr, nullptr) != nullptr);
    char* copied = BIG_name(header, size, index, name, sizeof name);
    Check(copied == nullptr || std::strcmp(copied, stored) == 0);
    const void* member = BIG_locate(header, size, stored);
    if (member != nullptr) {
      Check(static_cast<const uint8_t*>(member) > header);
      Check(static_cast<const uint8_t*>(member) <= header + size);
    }
    BIG_locateoffsetz(header, size, stored);
  }

  // Names taken from the input's tail, and one that cannot be stored.
  const size_t tail = size < 12 ? size : 12;
  char wanted[13] = {};
  std::memcpy(wanted, data + size - tail, tail);
  BIG_locatez(header, size, wanted);
  BIG2_locateentry(header, size, "readme", 0, nullptr, nullptr);
  BIG_locateoffset(header, size, nullptr);
  BIG_name(header, size, -1, name, sizeof name);
  BIG_name(header, size, 0, name, 1);
  return 0;
}
