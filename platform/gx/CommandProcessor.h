#pragma once
// The command processor: a platform thread that decodes the FIFO up to the published
// write pointer into the register state (CP, XF, BP) and hands primitives to the
// command sink (the vertex loader and the stages after it). It follows display-list
// calls by console address, stops at an armed breakpoint, and raises draw-sync
// tokens, breakpoints and draw-done with their callbacks under the interrupt lock.
//
// Threads: decoding, the register state and the sink run on the command
// processor's thread. When there is nothing to decode the thread sleeps in a
// platform wait, so the virtual clock can move.

#include <cstdint>

#include "platform/gx/RegisterState.h"

namespace kestrel::gx {

// One primitive packet as the FIFO or a display list carried it, or several that the
// command processor joined: consecutive packets with the same command byte whose
// primitives stand alone (lists of quads, triangles, lines or points, each packet
// holding whole primitives), with nothing between them, draw as one list of their
// vertices in order, up to kJoinedVertexLimit vertices: the same primitives in the
// same order, with the per-draw work (settings, decoding) done once.
inline constexpr uint32_t kJoinedVertexLimit = 512;
struct PrimitiveBatch {
  uint8_t primitive;        // 0x80 quads ... 0xB8 points (low three bits clear)
  uint8_t format;           // vertex format 0-7
  uint16_t vertexCount;
  uint32_t vertexSize;      // bytes per vertex (RegisterState::VertexSize)
  const uint8_t* vertices;  // vertexCount * vertexSize bytes, big-endian as sent
};

// Where decoded work goes. The default does nothing; the drawing stages install
// theirs (VertexLoader -> transform -> clipper/rasteriser -> TEV -> pixel engine).
class CommandSink {
 public:
  virtual ~CommandSink() = default;
  virtual void Primitive(const PrimitiveBatch& batch, const RegisterState& state) = 0;
  // After every BP register load (copies, clears, texture invalidation act here).
  virtual void RegisterLoaded(uint16_t bpRegister, uint32_t value, const RegisterState& state) {
    (void)bpRegister, (void)value, (void)state;
  }
  virtual void VertexCacheInvalidated() {}
  // Everything handed over so far is to be finished (drawn) now: called, when
  // primitives were given since the last call, before the command processor raises
  // draw-done or a draw-sync token, stops at a breakpoint or goes idle, so that whoever
  // then reads the results finds them. Sinks that draw as they are called have nothing
  // to do.
  virtual void Finish() {}
  // What was handed over is to be started on now, by the threads that do it: called
  // before the command processor waits for more of a FIFO the CPU is filling, so that
  // the drawing goes on meanwhile. Sinks that draw as they are called have nothing
  // to do.
  virtual void StartHandedOver() {}
  // Whether work handed over is still being done on other threads (a sink that draws
  // as it is called never is). The command processor then waits a little for more of
  // a FIFO the CPU is filling before it has the sink finish.
  virtual bool Busy() const { return false; }
};

// Installs the sink (null: primitives are dropped). Only while the command
// processor is idle (after GXDrawDone with nothing written since).
void SetCommandSink(CommandSink* sink);

// Starts the thread on first use; later calls wait until everything published has
// been decoded. The FIFO's storage is given by GXInit.
void CommandProcessorStart();
// Wakes the thread after the published pointer or the breakpoint changed. Called
// with the interrupt lock held.
void CommandProcessorWake();
// Waits until every published byte is decoded (and the thread is not stopped at a
// breakpoint). False when it is stopped at a breakpoint.
bool CommandProcessorWaitIdle();

// The register state (see RegisterState.h for who may read it when).
RegisterState& Registers();

// Decodes a contiguous run of packets (the body of a display list or a test
// buffer) on the calling thread; a list may not call another list.
void DecodeBuffer(const uint8_t* bytes, uint32_t size, bool insideDisplayList);

// Faults reported once each (tests read and clear them).
enum class DecodeFault : uint32_t {
  kUnknownOpcode, kPrimitiveRefused, kNestedDisplayList, kDisplayListOutside,
  kTruncatedPacket, kXFRangeInvalid, kIndexedLoadOutside, kRegisterInvalid, kCount
};
uint32_t DecodeFaultCount(DecodeFault fault);
void ResetDecodeFaults();

// Whether [address, address + size) lies wholly in one arena bank or in the program
// image; the only memory the GPU reads by address.
bool GpuMayRead(uint32_t address, uint32_t size);

}  // namespace kestrel::gx
