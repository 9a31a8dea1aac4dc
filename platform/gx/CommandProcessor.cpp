#include "platform/gx/CommandProcessor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/Fifo.h"
#include "platform/gx/GX.h"
#include "platform/gx/PrimitiveAssembler.h"
#include "platform/gx/ShortTimeSlice.h"
#include "platform/gx/SpinWait.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace kestrel::gx {
namespace {

// The command processor's thread runs just behind the game's main thread.
constexpr int32_t kCommandProcessorPriority = 9;

RegisterState g_registers;
CommandSink* g_sink = nullptr;
// Whether the sink was given primitives since it last finished. Command processor's
// thread only.
bool g_sinkUnfinished = false;

// Has the sink finish what it was given, before the CPU may learn that it is done
// (draw-done, tokens, breakpoints, going idle). After draw-done the CPU may change the
// sink, so a sink with nothing unfinished is not called.
void FinishSink() {
  if (g_sinkUnfinished && g_sink != nullptr) g_sink->Finish();
  g_sinkUnfinished = false;
}

OSThread g_thread;
alignas(32) uint8_t g_threadStack[16 * 1024];
bool g_started = false;

// Under the interrupt lock:
OSThreadQueue g_workQueue;   // the command processor sleeps here when idle
OSThreadQueue g_idleQueue;   // threads waiting for it to become idle
OSThreadQueue g_doneQueue;   // threads waiting for draw-done
bool g_idle = true;
const void* g_breakpoint = nullptr;  // armed breakpoint (ring address), or null
bool g_breakpointRaised = false;     // the armed breakpoint has been reached
uint64_t g_drawDoneRequested = 0;    // CPU thread writes, under the lock
uint64_t g_drawDoneSeen = 0;
GXDrawSyncCallback g_drawSyncCallback = nullptr;
GXDrawDoneCallback g_drawDoneCallback = nullptr;
GXBreakPtCallback g_breakPtCallback = nullptr;
std::atomic<uint16_t> g_lastToken{0};

std::array<std::atomic<uint32_t>, static_cast<size_t>(DecodeFault::kCount)> g_faults{};

// Bytes taken from the ring that do not yet make a whole packet. Thread-owned.
std::vector<uint8_t> g_pending;

void Fault(DecodeFault fault, const char* format, uint32_t a, uint32_t b) {
  if (g_faults[static_cast<size_t>(fault)].fetch_add(1) == 0) {
    OSReport("GX: ");
    OSReport(format, a, b);
    OSReport(" (reported once)\n");
  }
}

bool IsCPRegister(uint32_t reg) {
  return reg <= kCPMatIndexB || (reg >= kCPVatBase && reg < kCPVatBase + 8 * 16) ||
         (reg >= kCPArrayBase && reg < kCPArrayStride + 16);
}

// RegisterState::VertexSize of a format for the CP registers as they stand, kept
// while no CP or XF load comes: every primitive asks for its format's twice (its
// length, then its batch), and most come with none between.
struct VertexSizes {
  uint64_t loads = 0;
  uint32_t known = 0;  // bit f: bytes[f] is format f's size at `loads`
  uint32_t bytes[8] = {};
};
VertexSizes g_vertexSizes;

uint32_t VertexSizeNow(uint32_t format) {
  format &= 7;
  if (g_vertexSizes.loads != g_registers.vertexSideLoads) g_vertexSizes = VertexSizes{g_registers.vertexSideLoads};
  if ((g_vertexSizes.known & (1u << format)) == 0) {
    g_vertexSizes.bytes[format] = g_registers.VertexSize(format);
    g_vertexSizes.known |= 1u << format;
  }
  return g_vertexSizes.bytes[format];
}

// Length of the packet at p given `available` bytes: 0 when more bytes are needed
// to know it.
uint32_t PacketLength(const uint8_t* p, uint32_t available) {
  if (available == 0) return 0;
  const uint8_t op = p[0];
  switch (op) {
    case kOpNop:
    case kOpInvalidateVertexCache: return 1;
    case kOpLoadCP: return 6;
    case kOpLoadXF: return available < 3 ? 0 : 5 + 4 * (LoadBE16(p + 1) + 1u);
    case kOpLoadXFIndexedA: case kOpLoadXFIndexedB:
    case kOpLoadXFIndexedC: case kOpLoadXFIndexedD: return 5;
    case kOpCallDisplayList: return 9;
    case kOpLoadBP: return 7;
    default: break;
  }
  if (op >= kOpPrimitiveFirst && op <= kOpPrimitiveLast) {
    if (available < 3) return 0;
    return 3 + LoadBE16(p + 1) * VertexSizeNow(op);
  }
  return 1;  // unknown: skipped one byte at a time
}

void RaiseDrawSync(uint16_t token) {
  g_lastToken.store(token);
  const bool enabled = OSDisableInterrupts();
  if (g_drawSyncCallback != nullptr) g_drawSyncCallback(token);
  OSRestoreInterrupts(enabled);
}

void RaiseDrawDone() {
  const bool enabled = OSDisableInterrupts();
  ++g_drawDoneSeen;
  if (g_drawDoneCallback != nullptr) g_drawDoneCallback();
  OSWakeupThread(&g_doneQueue);
  OSRestoreInterrupts(enabled);
}

void LoadBP(uint32_t reg, uint32_t value) {
  if (reg >= kBPRegisterCount) {
    Fault(DecodeFault::kRegisterInvalid, "BP register 0x%04x (value 0x%08x) does not exist", reg,
          value);
    return;
  }
  g_registers.bp[reg] = value;
  g_registers.PixelSideLoaded();
  // The sink acts first: once draw-done is raised the CPU may change the sink.
  if (g_sink != nullptr) g_sink->RegisterLoaded(static_cast<uint16_t>(reg), value, g_registers);
  if (reg == kBPDrawSync || reg == kBPDrawDone) FinishSink();
  if (reg == kBPDrawSync) RaiseDrawSync(static_cast<uint16_t>(value));
  if (reg == kBPDrawDone) RaiseDrawDone();
}

void LoadXFWords(uint32_t address, uint32_t count, const uint8_t* words) {
  if (!IsXFRangeValid(address, count)) {
    Fault(DecodeFault::kXFRangeInvalid, "XF load of %u words at 0x%04x refused", count, address);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) g_registers.xf[address + i] = LoadBE32(words + 4 * i);
  g_registers.VertexSideLoaded();
}

void LoadXFIndexed(uint8_t op, const uint8_t* p) {
  const uint32_t array = 12 + (op - kOpLoadXFIndexedA) / 8;
  const uint32_t index = LoadBE16(p + 1);
  const uint32_t word = LoadBE16(p + 3);
  const uint32_t count = (word >> 12) + 1;
  const uint32_t address = word & 0xFFF;
  const uint64_t source = static_cast<uint64_t>(g_registers.cp[kCPArrayBase + array]) +
                          static_cast<uint64_t>(index) * g_registers.cp[kCPArrayStride + array];
  if (source > 0xFFFFFFFFu || !GpuMayRead(static_cast<uint32_t>(source), count * 4)) {
    Fault(DecodeFault::kIndexedLoadOutside, "indexed XF load from 0x%08x (%u words) refused",
          static_cast<uint32_t>(source), count);
    return;
  }
  LoadXFWords(address, count, ToHost<const uint8_t>(static_cast<uint32_t>(source)));
}

void CallDisplayList(const uint8_t* p, bool insideDisplayList) {
  const uint32_t address = LoadBE32(p + 1);
  const uint32_t size = LoadBE32(p + 5);
  if (insideDisplayList) {
    Fault(DecodeFault::kNestedDisplayList, "display list at 0x%08x (%u bytes) called from a "
          "display list; skipped", address, size);
    return;
  }
  if (size == 0) return;
  if (!GpuMayRead(address, size)) {
    Fault(DecodeFault::kDisplayListOutside, "display list at 0x%08x (%u bytes) refused: outside "
          "the arena and the program image", address, size);
    return;
  }
  DecodeBuffer(ToHost<const uint8_t>(address), size, true);
}

void Primitive(const uint8_t* p, uint32_t length) {
  const uint8_t op = p[0];
  const uint16_t count = LoadBE16(p + 1);
  if (count == 0) return;  // GXBegin(..., 0): nothing to draw
  const uint32_t vertexSize = VertexSizeNow(op);
  if ((op & 0xF8) == 0x88 || vertexSize == 0) {
    Fault(DecodeFault::kPrimitiveRefused, "primitive 0x%02x with %u vertices refused (unknown "
          "type or no vertex description)", op, count);
    return;
  }
  (void)length;
  if (g_sink == nullptr) return;
  const PrimitiveBatch batch{static_cast<uint8_t>(op & 0xF8), static_cast<uint8_t>(op & 7), count,
                             vertexSize, p + 3};
  g_sink->Primitive(batch, g_registers);
  g_sinkUnfinished = true;
}

// The vertex data of joined primitive packets, side by side. Thread-owned (the
// decoding thread's).
std::vector<uint8_t> g_joined;

// Decodes the primitive packet at p (`length` bytes) and the packets after it, within
// `available` bytes, that join it (PrimitiveBatch); the bytes taken.
uint32_t DecodePrimitives(const uint8_t* p, uint32_t length, uint32_t available) {
  const uint8_t op = p[0];
  PrimitiveType type;
  const uint32_t group = PrimitiveFromCommand(op, type) ? VerticesPerListPrimitive(type) : 0;
  const uint32_t vertexSize = VertexSizeNow(op);
  uint32_t count = LoadBE16(p + 1);
  if (group == 0 || vertexSize == 0 || count == 0 || count % group != 0 || g_sink == nullptr) {
    Primitive(p, length);
    return length;
  }
  uint32_t taken = length;
  while (available - taken >= 3 && p[taken] == op) {
    const uint32_t more = LoadBE16(p + taken + 1);
    const uint32_t moreLength = 3 + more * vertexSize;
    if (more == 0 || more % group != 0 || count + more > kJoinedVertexLimit || moreLength > available - taken) break;
    if (taken == length) g_joined.assign(p + 3, p + length);
    g_joined.insert(g_joined.end(), p + taken + 3, p + taken + moreLength);
    count += more;
    taken += moreLength;
  }
  if (taken == length) {
    Primitive(p, length);
    return length;
  }
  const PrimitiveBatch batch{static_cast<uint8_t>(op & 0xF8), static_cast<uint8_t>(op & 7),
                             static_cast<uint16_t>(count), vertexSize, g_joined.data()};
  g_sink->Primitive(batch, g_registers);
  g_sinkUnfinished = true;
  return taken;
}

void Execute(const uint8_t* p, uint32_t length, bool insideDisplayList) {
  const uint8_t op = p[0];
  switch (op) {
    case kOpNop: return;
    case kOpInvalidateVertexCache:
      if (g_sink != nullptr) g_sink->VertexCacheInvalidated();
      return;
    case kOpLoadCP: {
      const uint32_t reg = p[1];
      const uint32_t value = LoadBE32(p + 2);
      if (!IsCPRegister(reg)) {
        Fault(DecodeFault::kRegisterInvalid, "CP register 0x%02x (value 0x%08x) does not exist",
              reg, value);
        return;
      }
      g_registers.cp[reg] = value;
      g_registers.VertexSideLoaded();
      return;
    }
    case kOpLoadXF: return LoadXFWords(LoadBE16(p + 3), LoadBE16(p + 1) + 1u, p + 5);
    case kOpLoadXFIndexedA: case kOpLoadXFIndexedB:
    case kOpLoadXFIndexedC: case kOpLoadXFIndexedD: return LoadXFIndexed(op, p);
    case kOpCallDisplayList: return CallDisplayList(p, insideDisplayList);
    case kOpLoadBP: return LoadBP(LoadBE16(p + 1), LoadBE32(p + 3));
    default: break;
  }
  if (op >= kOpPrimitiveFirst && op <= kOpPrimitiveLast) return Primitive(p, length);
  Fault(DecodeFault::kUnknownOpcode, "unknown command 0x%02x skipped", op, 0);
}

// Decodes the packet at p (`length` bytes, within `available`), with the primitive
// packets that join it; the bytes taken.
uint32_t Decode(const uint8_t* p, uint32_t length, uint32_t available, bool insideDisplayList) {
  if (p[0] >= kOpPrimitiveFirst && p[0] <= kOpPrimitiveLast) return DecodePrimitives(p, length, available);
  Execute(p, length, insideDisplayList);
  return length;
}

// Decodes the whole packets at the front of g_pending and keeps the rest.
void DecodePending() {
  uint32_t offset = 0;
  const uint32_t size = static_cast<uint32_t>(g_pending.size());
  for (;;) {
    const uint32_t length = PacketLength(g_pending.data() + offset, size - offset);
    if (length == 0 || length > size - offset) break;
    offset += Decode(g_pending.data() + offset, length, size - offset, false);
  }
  g_pending.erase(g_pending.begin(), g_pending.begin() + offset);
}

// Takes the ring's bytes up to `limit` (a position), decoding as it goes; ring space
// is handed back to the CPU as soon as the bytes are copied.
void Drain(uint64_t limit) {
  FifoRing& r = Ring();
  constexpr uint64_t kChunk = 64 * 1024;
  uint64_t position = r.read;  // only this thread moves it
  while (position < limit) {
    const uint64_t n = std::min(kChunk, limit - position);
    const uint32_t offset = static_cast<uint32_t>(position % r.size);
    const uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(n, r.size - offset));
    const size_t old = g_pending.size();
    g_pending.resize(old + n);
    std::memcpy(g_pending.data() + old, r.base + offset, first);
    std::memcpy(g_pending.data() + old + first, r.base, n - first);
    position += n;
    const bool enabled = OSDisableInterrupts();
    r.read = position;
    OSWakeupThread(&r.spaceQueue);
    OSRestoreInterrupts(enabled);
    DecodePending();
  }
}

// Called with the interrupt lock held: the position up to which the thread may
// decode now, raising the breakpoint when the read pointer has reached it.
uint64_t DecodeLimit() {
  FifoRing& r = Ring();
  for (;;) {
    uint64_t limit = r.published;
    if (g_breakpoint != nullptr) {
      const uint64_t at = FifoPositionOf(g_breakpoint, r.read);
      if (at == r.read) {
        if (g_breakpointRaised) return r.read;  // stopped until released
        g_breakpointRaised = true;
        if (g_breakPtCallback != nullptr) g_breakPtCallback();
        continue;  // the callback may have moved or disabled it
      }
      if (at < limit) limit = at;
    }
    return limit;
  }
}

// How long the thread waits for the CPU to publish more before a busy sink finishes.
constexpr auto kMoreFifoWait = std::chrono::microseconds(200);

// Publications (CommandProcessorWake calls), and the wait for the next one that
// MorePublishedSoon makes: a spin, then a sleep on the condition variable that the
// publishing thread signals while g_awaitingMore is set.
std::atomic<uint64_t> g_publications{0};
std::atomic<bool> g_awaitingMore{false};
std::mutex g_moreLock;
std::condition_variable g_moreWake;

bool PublishedUnread() {
  const bool enabled = OSDisableInterrupts();
  const bool more = Ring().published != Ring().read;
  OSRestoreInterrupts(enabled);
  return more;
}

// Whether the CPU publishes more within kMoreFifoWait. The CPU publishes a FIFO it is
// filling a piece at a time; a sink whose drawing runs on other threads would
// otherwise finish (and this thread wait for it) between pieces.
bool MorePublishedSoon() {
  const uint64_t seen = g_publications.load();
  if (PublishedUnread()) return true;
  const auto published = [seen] { return g_publications.load(std::memory_order_relaxed) != seen; };
  if (!SpinUntil(published)) {
    // The publisher adds to g_publications, then looks at g_awaitingMore; this thread
    // sets g_awaitingMore, then looks at g_publications: one of the two sees the other.
    std::unique_lock<std::mutex> lock(g_moreLock);
    g_awaitingMore.store(true);
    g_moreWake.wait_for(lock, kMoreFifoWait, [seen] { return g_publications.load() != seen; });
    g_awaitingMore.store(false);
  }
  return PublishedUnread();
}

void* Run(void*) {
  // It waits for the CPU and for the pixel workers many times a frame.
  AskShortTimeSlice();
  for (;;) {
    const bool enabled = OSDisableInterrupts();
    // What was decoded is drawn before the thread stops at a breakpoint or goes idle
    // (not between chunks of a FIFO the CPU is still filling).
    const FifoRing& ring = Ring();
    const bool breakpointHere = g_breakpoint != nullptr && FifoPositionOf(g_breakpoint, ring.read) == ring.read;
    if (g_sinkUnfinished && (ring.read == ring.published || breakpointHere)) {
      OSRestoreInterrupts(enabled);
      const bool mayWaitForMore = !breakpointHere && g_sink != nullptr && g_sink->Busy();
      if (mayWaitForMore) g_sink->StartHandedOver();
      if (!mayWaitForMore || !MorePublishedSoon()) FinishSink();
      continue;
    }
    uint64_t limit = DecodeLimit();
    while (limit <= Ring().read) {
      g_idle = true;
      OSWakeupThread(&g_idleQueue);
      OSSleepThread(&g_workQueue);
      limit = DecodeLimit();
    }
    g_idle = false;
    OSRestoreInterrupts(enabled);
    Drain(limit);
  }
  return nullptr;
}

bool StoppedAtBreakpoint() {
  return g_breakpoint != nullptr && g_breakpointRaised &&
         FifoPositionOf(g_breakpoint, Ring().read) == Ring().read;
}

}  // namespace

RegisterState& Registers() { return g_registers; }

void SetCommandSink(CommandSink* sink) { g_sink = sink; }

bool GpuMayRead(uint32_t address, uint32_t size) {
  return size != 0 && ConsoleRegionProblem(address, size) == nullptr;
}

void CommandProcessorWake() {
  g_idle = false;
  g_publications.fetch_add(1);
  if (g_awaitingMore.load()) {
    std::lock_guard<std::mutex> lock(g_moreLock);
    g_moreWake.notify_one();
  }
  OSWakeupThread(&g_workQueue);
}

void CommandProcessorStart() {
  if (g_started) {
    CommandProcessorWaitIdle();
    return;
  }
  OSInitThreadQueue(&g_workQueue);
  OSInitThreadQueue(&g_idleQueue);
  OSInitThreadQueue(&g_doneQueue);
  g_registers.Reset();
  g_started = OSCreateThread(&g_thread, Run, nullptr, g_threadStack + sizeof g_threadStack,
                             sizeof g_threadStack, kCommandProcessorPriority, 0) &&
              OSResumeThread(&g_thread) == 1;
  if (!g_started) OSReport("GX: the command processor's thread could not be started\n");
}

bool CommandProcessorWaitIdle() {
  if (!g_started) return true;
  const bool enabled = OSDisableInterrupts();
  while (!StoppedAtBreakpoint() && !(g_idle && Ring().read == Ring().published)) {
    OSSleepThread(&g_idleQueue);
  }
  const bool stopped = StoppedAtBreakpoint();
  OSRestoreInterrupts(enabled);
  return !stopped;
}

void DecodeBuffer(const uint8_t* bytes, uint32_t size, bool insideDisplayList) {
  uint32_t offset = 0;
  while (offset < size) {
    const uint32_t length = PacketLength(bytes + offset, size - offset);
    if (length == 0 || length > size - offset) {
      Fault(DecodeFault::kTruncatedPacket, "command 0x%02x runs past the end of its %u-byte "
            "buffer; the rest is skipped", bytes[offset], size);
      return;
    }
    offset += Decode(bytes + offset, length, size - offset, insideDisplayList);
  }
}

uint32_t DecodeFaultCount(DecodeFault fault) { return g_faults[static_cast<size_t>(fault)].load(); }

void ResetDecodeFaults() {
  for (auto& f : g_faults) f.store(0);
}

}  // namespace kestrel::gx

using namespace kestrel::gx;

// ---- GX calls served by the command processor -------------------------------------

namespace {
GXFifoObj g_cpuFifo;
}

GXFifoObj* GXInit(void* base, uint32_t size) {
  if (base == nullptr || size < 64 || size % 32 != 0 || !kestrel::InConsoleArena(base, size)) {
    OSReport("GX: FIFO at %p (%u bytes) refused: it must be whole 32-byte units of arena memory\n",
             base, size);
    return nullptr;
  }
  CommandProcessorStart();
  if (!CommandProcessorWaitIdle()) GXDisableBreakPt(), CommandProcessorWaitIdle();
  // The thread is asleep: what it holds of a packet the old ring never finished
  // belongs to nothing in the new one.
  if (!g_pending.empty()) {
    OSReport("GX: %zu bytes of an unfinished command dropped by GXInit\n", g_pending.size());
    g_pending.clear();
  }
  FifoReset(static_cast<uint8_t*>(base), size);
  g_registers.Reset();
  ResetCpuShadowState();
  g_cpuFifo = GXFifoObj{static_cast<uint8_t*>(base), size};
  return &g_cpuFifo;
}

GXFifoObj* GXGetCPUFifo() { return Ring().base == nullptr ? nullptr : &g_cpuFifo; }

void GXGetFifoPtrs(GXFifoObj* fifo, void** readPointer, void** writePointer) {
  (void)fifo;
  if (readPointer != nullptr) *readPointer = FifoReadPointer();
  if (writePointer != nullptr) *writePointer = FifoWritePointer();
}

void GXSetDrawSync(uint16_t token) {
  GXWriteU8(kOpLoadBP);
  GXWriteU16(kBPDrawSync);
  GXWriteU32(token);
  GXFlush();
}

uint16_t GXReadDrawSync() { return g_lastToken.load(); }

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback) {
  const bool enabled = OSDisableInterrupts();
  GXDrawSyncCallback old = g_drawSyncCallback;
  g_drawSyncCallback = callback;
  OSRestoreInterrupts(enabled);
  return old;
}

GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback callback) {
  const bool enabled = OSDisableInterrupts();
  GXDrawDoneCallback old = g_drawDoneCallback;
  g_drawDoneCallback = callback;
  OSRestoreInterrupts(enabled);
  return old;
}

void GXSetDrawDone() {
  GXWriteU8(kOpLoadBP);
  GXWriteU16(kBPDrawDone);
  GXWriteU32(0);
  const bool enabled = OSDisableInterrupts();
  ++g_drawDoneRequested;
  OSRestoreInterrupts(enabled);
  GXFlush();
}

void GXWaitDrawDone() {
  const bool enabled = OSDisableInterrupts();
  while (g_drawDoneSeen < g_drawDoneRequested) OSSleepThread(&g_doneQueue);
  OSRestoreInterrupts(enabled);
}

void GXDrawDone() {
  GXSetDrawDone();
  GXWaitDrawDone();
}

void GXEnableBreakPt(void* address) {
  const bool enabled = OSDisableInterrupts();
  g_breakpoint = address;
  g_breakpointRaised = false;
  CommandProcessorWake();
  OSRestoreInterrupts(enabled);
}

void GXDisableBreakPt() {
  const bool enabled = OSDisableInterrupts();
  g_breakpoint = nullptr;
  g_breakpointRaised = false;
  CommandProcessorWake();
  OSRestoreInterrupts(enabled);
}

GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback) {
  const bool enabled = OSDisableInterrupts();
  GXBreakPtCallback old = g_breakPtCallback;
  g_breakPtCallback = callback;
  OSRestoreInterrupts(enabled);
  return old;
}
