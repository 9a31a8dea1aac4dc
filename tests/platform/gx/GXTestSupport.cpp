/*
 * Gives each GX test a fresh FIFO in arena memory with a recording sink attached, logs callbacks
 * into one shared event list, and drains the FIFO before detaching the sink.
 */
#include "GXTestSupport.h"

#include "platform/os/OSArena.h"

namespace gxtest {

uint8_t* GxMemory(uint32_t offset) {
  auto top = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi());
  // Rounding down keeps the base 32-byte aligned; the offset is added unrounded, so callers must
  // pass a multiple of 32.
  const uintptr_t base = (top - (4u << 20)) & ~uintptr_t{31};
  return reinterpret_cast<uint8_t*>(base + offset);
}

void RecordingSink::Primitive(const kestrel::gx::PrimitiveBatch& batch,
                              const kestrel::gx::RegisterState&) {
  primitives.push_back({batch.primitive, batch.format, batch.vertexCount,
                        std::vector<uint8_t>(batch.vertices,
                                             batch.vertices + batch.vertexCount * batch.vertexSize)});
}

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

void RecordToken(uint16_t token) { Events().push_back("token " + std::to_string(token)); }
void RecordBreakpoint() { Events().push_back("breakpoint"); }

void GXFixture::StartFifo(uint32_t size) {
  ASSERT_NE(GXInit(GxMemory(0), size), nullptr);
  kestrel::gx::SetCommandSink(&sink);
}

void GXFixture::SetUp() {
  StartFifo(kFifoSize);
  kestrel::gx::ResetDecodeFaults();
  Events().clear();
}

void GXFixture::TearDown() {
  // The breakpoint goes first so that decoding can reach the end, and the drain runs while the
  // sink is still attached.
  GXDisableBreakPt();
  GXDrawDone();
  GXSetBreakPtCallback(nullptr);
  GXSetDrawSyncCallback(nullptr);
  GXSetDrawDoneCallback(nullptr);
  kestrel::gx::SetCommandSink(nullptr);
}

}  // namespace gxtest
