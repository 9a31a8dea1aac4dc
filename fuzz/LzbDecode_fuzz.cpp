// Arbitrary bytes as an LZB block, decoded into a bounded destination: the decoder
// must stay inside the block and the destination, and its answers must agree with
// the size probe and the header reader. The input is copied into a block of exactly
// its size, and the destination is exactly as large as the first input byte chooses,
// so any access past either is reported.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/LZB.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(block.get(), data, size);

  // A destination of the stated size when it is modest, else 64 KiB; the last input
  // byte sometimes trims it so that "size above capacity" is reached too.
  const uint32_t stated = unpacksize(block.get(), size);
  size_t capacity = stated <= (1u << 20) ? stated : (1u << 16);
  if (size > 0 && (data[size - 1] & 0x0F) == 0x0F && capacity > 0) capacity -= 1;
  std::unique_ptr<uint8_t[]> out(new uint8_t[capacity > 0 ? capacity : 1]);

  uint32_t consumed = 0;
  LzbStatus status = LzbStatus::Ok;
  const int32_t result = REF_decode(out.get(), capacity, block.get(), size, &consumed, &status);
  LZB_statustext(status);
  if (result >= 0) {
    Check(status == LzbStatus::Ok);
    Check(static_cast<size_t>(result) <= capacity);
    Check(consumed <= size && consumed >= 5);
    uint32_t length = 0;
    Check(sizerefpack(block.get(), size, &length) == result);
    Check(length == consumed);
  } else {
    Check(result == -1 && consumed == 0 && status != LzbStatus::Ok);
  }

  const int32_t unpacked = unpack(block.get(), size, out.get(), capacity, nullptr);
  Check(unpacked == 0 || unpacked == -1 || unpacked == result);
  uint32_t length = 0;
  sizerefpack(block.get(), size, &length);
  Check(length <= size);
  return 0;
}
