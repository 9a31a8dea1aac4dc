// Arbitrary bytes as chunk-stream data, queued as memory requests through a small
// ring with two taps: the stream must hand out only whole chunks inside its ring,
// end every request (bad sizes and chunk ids of the ring's own markers end it early),
// and never stall; an end id that is a marker's is refused. The first bytes choose
// the end id and the filters; the data is copied into a block of exactly its size.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/ChunkStream.h"
#include "platform/arena/ByteSwap.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Length 0 asks the stream to measure the block up to its end chunk, which reads the
  // caller's memory unbounded by design: every input gives at least one byte.
  if (size < 9) return 0;
  const uint32_t endId = kestrel::LoadLE32(data);
  const uint32_t mask = data[4];
  const uint32_t value = data[5] & mask;
  const int32_t ringBytes = kStreamMinimumData + 1024 * (data[6] & 7);
  const size_t length = size - 8;
  std::unique_ptr<uint8_t[]> input(new uint8_t[length > 0 ? length : 1]);
  if (length > 0) std::memcpy(input.get(), data + 8, length);

  const int32_t memorySize = STREAM_overhead(4, 2, 2) + ringBytes;
  std::unique_ptr<uint64_t[]> memory(new uint64_t[size_t(memorySize) / 8 + 1]);
  STREAMHANDLE tap1 = STREAM_create(4, 2, 2, memory.get(), memorySize);
  Check(tap1 != nullptr);
  STREAMHANDLE tap2 = STREAM_taphandle(tap1, 2);
  STREAM_setfilter(tap1, 1, mask, value, (data[7] & 1) != 0 ? 2 : STREAM_DISCARD);
  const auto* ringStart = reinterpret_cast<const uint8_t*>(memory.get());
  const auto* ringEnd = ringStart + memorySize;

  for (int request = 0; request < 2; ++request) {
    if (STREAM_queuemem(tap1, input.get(), int32_t(length), endId) == 0) break;
    // Consume until the stream is idle and both taps are empty.
    for (int spins = 0; spins < 100000; ++spins) {
      bool progressed = false;
      for (STREAMHANDLE tap : {tap1, tap2}) {
        while (void* chunk = STREAM_get(tap)) {
          const auto* bytes = static_cast<const uint8_t*>(chunk);
          const uint32_t chunkSize = kestrel::LoadLE32(bytes + 4);
          Check(chunkSize >= kStreamChunkHeaderBytes);
          Check(bytes >= ringStart && bytes + chunkSize <= ringEnd);
          STREAM_release(tap, chunk);
          progressed = true;
        }
      }
      if (STREAM_isendofstream(tap1) && STREAM_isendofstream(tap2)) break;
      Check(progressed || STREAM_state(tap1) != STREAM_WAITING);
      // Memory requests move only when a chunk is released: a pass without one ends
      // the request's work (a stream left reading has stalled, as the check below says).
      if (!progressed) break;
    }
    Check(STREAM_state(tap1) == STREAM_IDLE);
  }
  STREAM_kill(tap1);
  STREAM_destroy(tap1);
  return 0;
}
