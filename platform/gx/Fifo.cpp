#include "platform/gx/Fifo.h"

#include <algorithm>
#include <cstring>

#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/Packets.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSReport.h"

namespace kestrel::gx {
namespace {

FifoRing g_ring;

// Where the write-gather pipe points besides the ring. CPU thread only.
struct GatherTarget {
  uint8_t* base = nullptr;
  uint32_t capacity = 0;
  uint32_t used = 0;
  bool overflowed = false;
};
GatherTarget g_redirect;     // data stuffing
bool g_redirected = false;
GatherTarget g_displayList;  // display list being built
bool g_buildingList = false;

// Ring bytes the CPU thread already knows to be free. The command processor only
// moves the read pointer forward, and does so after it has copied the bytes out, so
// room seen under the interrupt lock stays free until this thread fills it: writes
// take the lock only when this runs out, not once per GXWrite call. CPU thread only.
uint64_t g_knownSpace = 0;

// Bytes written after which the CPU publishes them without waiting for GXFlush or a
// full ring.
constexpr uint64_t kPublishStep = 16 * 1024;

void WriteTarget(GatherTarget& target, const uint8_t* bytes, uint32_t count) {
  const uint32_t room = target.capacity - target.used;
  const uint32_t n = std::min(room, count);
  std::memcpy(target.base + target.used, bytes, n);
  target.used += n;
  if (n < count) target.overflowed = true;
}

// A long stream is published a piece at a time, so that the command processor works
// on it while the CPU writes the rest. Only this thread writes `published`.
inline void PublishLongStream(FifoRing& r) {
  if (r.written - r.published >= kPublishStep) {
    const bool enabled = OSDisableInterrupts();
    r.published = r.written;
    CommandProcessorWake();
    OSRestoreInterrupts(enabled);
  }
}

void WriteRing(const uint8_t* bytes, uint32_t count) {
  FifoRing& r = g_ring;
  if (r.base == nullptr) {
    static bool reported = false;
    if (!reported) OSReport("GX: FIFO write before GXInit; dropped\n");
    reported = true;
    return;
  }
  while (count > 0) {
    // Take what room there is; with none, publish what we have and wait for the
    // command processor to make some.
    if (g_knownSpace == 0) {
      uint64_t space = 0;
      const bool enabled = OSDisableInterrupts();
      space = r.size - (r.written - r.read);
      if (space == 0) {
        r.published = r.written;
        ++r.fullWaits;
        CommandProcessorWake();
        while (r.size - (r.written - r.read) == 0) OSSleepThread(&r.spaceQueue);
        space = r.size - (r.written - r.read);
      }
      OSRestoreInterrupts(enabled);
      g_knownSpace = space;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(g_knownSpace, count));
    const uint32_t offset = r.writeOffset;
    const uint32_t first = std::min(n, r.size - offset);
    std::memcpy(r.base + offset, bytes, first);
    std::memcpy(r.base, bytes + first, n - first);
    r.written += n;
    const uint64_t end = uint64_t{offset} + n;  // below twice the size: n <= size
    r.writeOffset = static_cast<uint32_t>(end >= r.size ? end - r.size : end);
    g_knownSpace -= n;
    bytes += n;
    count -= n;
  }
  PublishLongStream(r);
}

// The usual GXWrite call: `N` bytes into the ring with room already known and no
// wrap, stored in place; anything else takes FifoWrite's general path.
template <uint32_t N>
inline void WriteSmall(const uint8_t* bytes) {
  FifoRing& r = g_ring;
  if (g_redirected || g_buildingList || g_knownSpace < N || r.size - r.writeOffset < N) return FifoWrite(bytes, N);
  std::memcpy(r.base + r.writeOffset, bytes, N);
  r.written += N;
  r.writeOffset += N;
  if (r.writeOffset == r.size) r.writeOffset = 0;
  g_knownSpace -= N;
  PublishLongStream(r);
}

}  // namespace

FifoRing& Ring() { return g_ring; }

void FifoReset(uint8_t* base, uint32_t size) {
  const bool enabled = OSDisableInterrupts();
  g_ring.base = base;
  g_ring.size = size;
  g_ring.written = g_ring.published = g_ring.read = 0;
  g_ring.writeOffset = 0;
  g_knownSpace = 0;
  OSInitThreadQueue(&g_ring.spaceQueue);
  OSRestoreInterrupts(enabled);
}

void FifoWrite(const void* bytes, uint32_t count) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (g_redirected) return WriteTarget(g_redirect, b, count);
  if (g_buildingList) return WriteTarget(g_displayList, b, count);
  WriteRing(b, count);
}

void FifoFlush() {
  const bool enabled = OSDisableInterrupts();
  g_ring.published = g_ring.written;
  CommandProcessorWake();
  OSRestoreInterrupts(enabled);
}

uint8_t* FifoWritePointer() {
  if (g_ring.base == nullptr) return nullptr;
  return g_ring.base + g_ring.writeOffset;
}

uint8_t* FifoReadPointer() {
  if (g_ring.base == nullptr) return nullptr;
  const bool enabled = OSDisableInterrupts();
  uint8_t* p = g_ring.base + g_ring.read % g_ring.size;
  OSRestoreInterrupts(enabled);
  return p;
}

uint64_t FifoPositionOf(const void* address, uint64_t from) {
  const auto* a = static_cast<const uint8_t*>(address);
  if (g_ring.base == nullptr || a < g_ring.base || a > g_ring.base + g_ring.size) return ~0ull;
  const uint64_t offset = static_cast<uint64_t>(a - g_ring.base) % g_ring.size;
  const uint64_t fromOffset = from % g_ring.size;
  return from + (offset + g_ring.size - fromOffset) % g_ring.size;
}

}  // namespace kestrel::gx

using namespace kestrel::gx;

// ---- The write-gather pipe ---------------------------------------------------------

void GXWriteU8(uint8_t value) { WriteSmall<1>(&value); }
void GXWriteU16(uint16_t value) {
  uint8_t b[2];
  kestrel::StoreBE16(b, value);
  WriteSmall<2>(b);
}
void GXWriteU32(uint32_t value) {
  uint8_t b[4];
  kestrel::StoreBE32(b, value);
  WriteSmall<4>(b);
}
void GXWriteF32(float value) {
  uint32_t u;
  std::memcpy(&u, &value, 4);
  GXWriteU32(u);
}
void GXWriteBytes(const void* bytes, uint32_t count) { FifoWrite(bytes, count); }

void GXFlush() { FifoFlush(); }

bool GXRedirectWriteGatherPipe(void* destination, uint32_t capacity) {
  if (capacity > 0 && !kestrel::IsConsoleAddressable(destination)) {
    OSReport("GX: write-gather redirection to %p refused: not console memory\n", destination);
    return false;
  }
  g_redirect = GatherTarget{static_cast<uint8_t*>(destination), capacity, 0, false};
  g_redirected = true;
  return true;
}

uint32_t GXRestoreWriteGatherPipe() {
  if (!g_redirected) return 0;
  g_redirected = false;
  if (g_redirect.overflowed) {
    OSReport("GX: write-gather redirection overran its %u-byte buffer; the excess was dropped\n",
             g_redirect.capacity);
  }
  return g_redirect.used;
}

void GXBeginDisplayList(void* list, uint32_t capacity) {
  const bool usable = list != nullptr && capacity > 0 && kestrel::IsConsoleAddressable(list);
  g_displayList = GatherTarget{usable ? static_cast<uint8_t*>(list) : nullptr,
                               usable ? capacity : 0, 0, !usable};
  g_buildingList = true;
}

uint32_t GXEndDisplayList() {
  if (!g_buildingList) return 0;
  // Pad to whole 32-byte units with NOPs, as the list's size must be.
  while (g_displayList.used % 32 != 0 && !g_displayList.overflowed) {
    const uint8_t nop = kOpNop;
    WriteTarget(g_displayList, &nop, 1);
  }
  g_buildingList = false;
  if (g_displayList.overflowed) {
    OSReport("GX: display list at %p overran its %u bytes (or is not console memory); "
             "it is empty\n", static_cast<void*>(g_displayList.base), g_displayList.capacity);
    return 0;
  }
  return g_displayList.used;
}
