// The FIFO and the command processor: primitives, display lists, write-gather
// redirection, breakpoints and tokens, ring wrap, refusals.

#include <cstring>

#include "GXTestSupport.h"
#include "platform/gx/Fifo.h"
#include "platform/gx/Packets.h"
#include "platform/os/OSInterrupt.h"

using namespace kestrel::gx;
using gxtest::Events;
using gxtest::GXFixture;
using gxtest::GxMemory;

namespace {

// Position F32 XYZ direct, colour 0 through an 8-bit index, texture 0 through a
// 16-bit index: 12 + 1 + 2 = 15 bytes a vertex.
void DescribeVertex(GXVtxFmt format) {
  // Clearing first drops whatever an earlier description left enabled, so a vertex is exactly
  // these three attributes.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
  // Only the position needs a format: the other two send bare indices, whose size the descriptor
  // alone fixes.
  GXSetVtxAttrFmt(format, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
}

// Sends one primitive and returns the vertex bytes the sink should report, built separately from
// the GXWrite calls. DescribeVertex must have run for the same format, or the stream will not
// match the description.
std::vector<uint8_t> WriteTriangle(GXVtxFmt format, uint16_t count) {
  std::vector<uint8_t> bytes;
  GXBegin(GX_TRIANGLES, format, count);
  for (uint16_t v = 0; v < count; ++v) {
    const float xyz[3] = {float(v), float(v) + 0.5f, -1.0f};
    for (float f : xyz) {
      GXWriteF32(f);
      uint32_t u;
      std::memcpy(&u, &f, 4);
      // Most significant byte first whatever the host's order: 0.5f is 0x3F000000 and gives 3F 00
      // 00 00.
      for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(u >> s));
    }
    GXWriteU8(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v));
    GXWriteU16(static_cast<uint16_t>(0x100 + v));
    // The high byte of 0x100 + v, which stays 1 while v is below 256; v = 29 sends 01 1D. A
    // non-zero high byte makes swapped bytes show.
    bytes.push_back(0x01);
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return bytes;
}


}  // namespace

using GXCommandProcessor = GXFixture;

TEST_F(GXCommandProcessor, PrimitiveReachesTheSinkWithItsVerticesAsSent) {
  DescribeVertex(GX_VTXFMT3);
  const std::vector<uint8_t> bytes = WriteTriangle(GX_VTXFMT3, 3);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 0);  // empty: nothing reaches the sink
  Finish();
  ASSERT_EQ(sink.primitives.size(), 1u);
  EXPECT_EQ(sink.primitives[0].primitive, GX_TRIANGLES);
  EXPECT_EQ(sink.primitives[0].format, 3);
  EXPECT_EQ(sink.primitives[0].count, 3);
  EXPECT_EQ(sink.primitives[0].bytes, bytes);
  EXPECT_EQ(Registers().VertexSize(3), 15u);
}

TEST_F(GXCommandProcessor, DisplayListIsBuiltAndCalledByAddress) {
  uint8_t* list = GxMemory(1u << 20);
  GXBeginDisplayList(list, 4096);
  // The description's packets are recorded in the list too, so the list sets up its own vertices
  // when it is called.
  DescribeVertex(GX_VTXFMT1);
  const std::vector<uint8_t> bytes = WriteTriangle(GX_VTXFMT1, 6);
  GXSetCullMode(GX_CULL_FRONT);
  const uint32_t size = GXEndDisplayList();
  Finish();
  EXPECT_TRUE(sink.primitives.empty());  // building a list draws nothing
  ASSERT_GT(size, 0u);
  EXPECT_EQ(size % 32, 0u);

  GXCallDisplayList(list, size);
  // The second call shows that running a list does not use it up.
  GXCallDisplayList(list, size);
  Finish();
  ASSERT_EQ(sink.primitives.size(), 2u);
  EXPECT_EQ(sink.primitives[1].count, 6);
  EXPECT_EQ(sink.primitives[1].bytes, bytes);
  // The cull mode recorded after the primitive stays in force once the list has ended.
  EXPECT_EQ(Registers().bp[kBPCullMode], 1u);
}

TEST_F(GXCommandProcessor, DisplayListThatOverrunsItsBufferIsEmpty) {
  uint8_t* list = GxMemory(1u << 20);
  GXBeginDisplayList(list, 32);
  DescribeVertex(GX_VTXFMT0);  // more than 32 bytes of packets
  EXPECT_EQ(GXEndDisplayList(), 0u);
}

TEST_F(GXCommandProcessor, ListCalledFromAListAndAddressesOutsideTheArenaAreRefused) {
  // A list that calls another list, and raw calls to memory the GPU may not read.
  uint8_t* inner = GxMemory(1u << 20);
  GXBeginDisplayList(inner, 64);
  GXSetCullMode(GX_CULL_ALL);
  const uint32_t innerSize = GXEndDisplayList();
  uint8_t* outer = GxMemory((1u << 20) + 256);
  GXBeginDisplayList(outer, 64);
  // Only recorded here; the nested call is met when the outer list runs.
  GXCallDisplayList(inner, innerSize);
  const uint32_t outerSize = GXEndDisplayList();

  GXCallDisplayList(outer, outerSize);
  for (uint32_t address : {0x00001000u, 0xFFFFFF00u, 0x60000000u}) {
    // Written by hand as opcode, address and size. All nine bytes must be consumed even when the
    // call is refused, or the next opcode would be read from the wrong place.
    GXWriteU8(kOpCallDisplayList);
    GXWriteU32(address);
    GXWriteU32(64);
  }
  GXSetCullMode(GX_CULL_FRONT);  // decoding goes on after the refusals
  Finish();
  EXPECT_EQ(DecodeFaultCount(DecodeFault::kNestedDisplayList), 1u);
  EXPECT_EQ(DecodeFaultCount(DecodeFault::kDisplayListOutside), 3u);
  EXPECT_EQ(Registers().bp[kBPCullMode], 1u);
}

TEST_F(GXCommandProcessor, MalformedPacketsAreSkippedAndDecodingGoesOn) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DecodeFault fault;
  };
  const Case cases[] = {
      {"unknown opcode", {0x07}, DecodeFault::kUnknownOpcode},
      {"primitive 0x88", {0x88, 0x00, 0x01}, DecodeFault::kPrimitiveRefused},
      {"primitive without a vertex description", {0x90, 0x00, 0x03},
       DecodeFault::kPrimitiveRefused},
      {"CP register that does not exist", {0x08, 0xF0, 0, 0, 0, 1}, DecodeFault::kRegisterInvalid},
      {"BP register that does not exist", {0x61, 0x7F, 0x00, 0, 0, 0, 1},
       DecodeFault::kRegisterInvalid},
      {"XF load past its memory", {0x10, 0x00, 0x01, 0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
       DecodeFault::kXFRangeInvalid},
      {"indexed XF load without an array", {0x20, 0x00, 0x00, 0x00, 0x00},
       DecodeFault::kIndexedLoadOutside},
  };
  // The row without a vertex description depends on this.
  GXClearVtxDesc();
  for (const Case& c : cases) {
    // Sending each packet twice shows that the decoder finds the next opcode right after a bad
    // one.
    for (int twice = 0; twice < 2; ++twice) {
      GXWriteBytes(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    }
    GXSetCullMode(GX_CULL_FRONT);
    Finish();
    // At least, not exactly, two: some rows share a fault kind, so earlier rows may have counted
    // already.
    EXPECT_GE(DecodeFaultCount(c.fault), 2u) << c.name;
    EXPECT_EQ(Registers().bp[kBPCullMode], 1u) << c.name;
    // Changes the mode back, so that the next row's check cannot pass on this row's value.
    GXSetCullMode(GX_CULL_NONE);
  }
  EXPECT_TRUE(sink.primitives.empty());
}

TEST_F(GXCommandProcessor, TruncatedPacketAtTheEndOfAListIsSkipped) {
  uint8_t* list = GxMemory(1u << 20);
  // The first seven bytes are a whole packet setting the cull mode to 3; the last two begin
  // another that the list's end cuts short.
  const uint8_t bytes[] = {0x61, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x61, 0x00};
  std::memcpy(list, bytes, sizeof bytes);
  GXCallDisplayList(list, sizeof bytes);
  Finish();
  EXPECT_EQ(Registers().bp[kBPCullMode], 3u);
  EXPECT_EQ(DecodeFaultCount(DecodeFault::kTruncatedPacket), 1u);
}

TEST_F(GXCommandProcessor, WriteGatherRedirectionFillsTheCallersBuffer) {
  uint8_t* buffer = GxMemory(1u << 20);
  // The filler beyond the 8 redirected bytes reveals an overrun: the ninth byte must still be
  // 0xEE.
  std::memset(buffer, 0xEE, 16);
  ASSERT_TRUE(GXRedirectWriteGatherPipe(buffer, 8));
  GXWriteU32(0x11223344);
  GXWriteU16(0x5566);
  GXWriteU8(0x77);
  GXWriteU32(0x8899AABB);  // one byte fits; the rest is dropped
  // Counts the bytes stored, not the 11 written.
  EXPECT_EQ(GXRestoreWriteGatherPipe(), 8u);
  const uint8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xEE};
  EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
  // Nothing reached the FIFO.
  Finish();
  EXPECT_EQ(DecodeFaultCount(DecodeFault::kUnknownOpcode), 0u);
  int onStack = 0;
  EXPECT_FALSE(GXRedirectWriteGatherPipe(&onStack, 4));
}

TEST_F(GXCommandProcessor, BreakpointStopsTheGpuBetweenTokens) {
  GXSetDrawSyncCallback(gxtest::RecordToken);
  GXSetBreakPtCallback(gxtest::RecordBreakpoint);
  GXSetDrawSync(1);
  void* write = nullptr;
  // The write pointer now lies just after token 1, so a breakpoint there separates the two tokens.
  // It has to be set before token 2 is written, or the GPU could already have passed it.
  GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
  GXEnableBreakPt(write);
  GXSetDrawSync(2);
  EXPECT_FALSE(CommandProcessorWaitIdle());  // stopped at the breakpoint
  EXPECT_EQ(GXReadDrawSync(), 1);
  {
    // Keeps the callbacks from adding events during the comparison.
    const bool enabled = OSDisableInterrupts();
    EXPECT_EQ(Events(), (std::vector<std::string>{"token 1", "breakpoint"}));
    OSRestoreInterrupts(enabled);
  }
  // While the breakpoint is enabled the GPU stays short of token 2, so this must come before
  // Finish().
  GXDisableBreakPt();
  Finish();
  EXPECT_EQ(Events(), (std::vector<std::string>{"token 1", "breakpoint", "token 2"}));
  EXPECT_EQ(GXReadDrawSync(), 2);
}

TEST_F(GXCommandProcessor, SmallRingWrapsAndTheCpuWaitsWhenItIsFull) {
  StartFifo(64);
  const uint64_t waitsBefore = Ring().fullWaits;
  // A primitive larger than the whole ring, then many matrix loads: every packet
  // straddles the ring's end at some point.
  DescribeVertex(GX_VTXFMT2);
  // 30 vertices of 15 bytes are 450 bytes, about seven times the ring, so the CPU must wait for
  // space inside the primitive.
  const std::vector<uint8_t> bytes = WriteTriangle(GX_VTXFMT2, 30);
  Mtx m;
  // The second pass overwrites the first with values 10000 higher, so a load lost from it leaves a
  // visibly old number.
  for (uint32_t pass = 0; pass < 2; ++pass) {
    for (uint32_t k = 0; k < 20; ++k) {
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) m[r][c] = float(pass * 10000 + k * 100 + r * 4 + c);
      }
      // A matrix is three rows of four floats, so matrix k starts at row 3k and float 12k.
      GXLoadPosMtxImm(m, 3 * k);
    }
  }
  Finish();
  EXPECT_GT(Ring().fullWaits, waitsBefore);
  ASSERT_EQ(sink.primitives.size(), 1u);
  EXPECT_EQ(sink.primitives[0].bytes, bytes);
  for (uint32_t k = 0; k < 20; ++k) {
    // Checks each matrix's last element, row 2 column 3: for k = 19, float 239 must hold 11911.
    EXPECT_EQ(Registers().XFFloat(12 * k + 11), float(10000 + k * 100 + 11)) << k;
  }
}

TEST_F(GXCommandProcessor, FifoOutsideTheArenaIsRefused) {
  alignas(32) static uint8_t image[256];
  // Aligned and a multiple of 32 bytes long, so only its place in host memory is wrong.
  EXPECT_EQ(GXInit(image, sizeof image), nullptr);
  // This memory is in the arena, so it is the size of 40 that is refused.
  EXPECT_EQ(GXInit(GxMemory(0), 40), nullptr);
}
