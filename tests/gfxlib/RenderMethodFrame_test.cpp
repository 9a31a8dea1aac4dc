// The render-method frame: publication by name, the render entry's vertex set-up,
// dispatch and rewind around a small method of this file, and the bytes the draw
// path writes to the GPU (own display list, shared index list, immediate streams).

#include "gfxlib/rendermethods/RenderMethodFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "DrawProgramFixture.h"
#include "gfxlib/Device.h"
#include "gfxlib/DynamicLoader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace ZQGLInternal;

// ---- A method of seven fields: position and colour, blocks for indices 3 and 4 -----

}  // namespace

ZQGL_DECLARE_RENDER_METHOD(FrameTestMember, 0);

// Eight entries for seven fields: the list ends in a null pointer, while the size table below has
// no terminator. A field added in the middle would shift the later ones away from the
// gfxtest::k... indices the block and the array callback use.
const char* const FrameTestMember_FieldNames[] = {"Parameters", "Coordinates", "Colours", "State",
                                                  "ExtraA",     "ExtraB",      "ComputationIndex", nullptr};
// Byte sizes in the order of the names, so Coordinates takes 12 and Colours 4. Those two are also
// the strides FrameTestMemberArrays reports for one vertex.
const int32_t FrameTestMember_FieldSizes[] = {16, 12, 4, 60, 64, 64, 4};

namespace {

// What the block saw of its draw.
struct BlockSeen {
  bool ran = false;
  PCodeData run;
  uint32_t extraA = 0, extraB = 0;
};
BlockSeen gSeen;

// Serves both block indices. It records its arguments for the test and then points the statics at
// the primitive's own State field, so the draw that follows works with this primitive's state.
void CompBlock003FrameTestMember(PCodeData& run, StaticData& statics) {
  gSeen.ran = true;
  gSeen.run = run;
  gSeen.extraA = run.fields[gfxtest::kExtraA].data.address();
  gSeen.extraB = run.fields[gfxtest::kExtraB].data.address();
  statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, gfxtest::kState));
}

// Slots 0 and 1 follow the order of kAttributes, position first and colour second. Three floats
// make the stride of 12, and four 8-bit channels make the stride of 4.
void FrameTestMemberArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = FieldData(run, gfxtest::kCoordinates), strides[0] = 12;
  bases[1] = FieldData(run, gfxtest::kColours), strides[1] = 4;
}

const MemberAttribute kAttributes[] = {{GX_VA_POS, GX_POS_XYZ, GX_F32, 0}, {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0}};
// Indices 3 and 4 share one function. Other indices, such as the 5 and 6 used below, have no entry
// here and so no block to run.
const BlockEntry kBlocks[] = {{3, CompBlock003FrameTestMember}, {4, CompBlock003FrameTestMember}};
// The two counts of 2 are the lengths of kAttributes and kBlocks and must change with them. The
// mask 0x1200 is 0x200 for position plus 0x1000 for colour, the same bits as in kDrawMasks.
const MemberLayout kLayout = {kAttributes, 2, 0x1200, gfxtest::kComputationIndex, 1, true, false, kBlocks, 2,
                              FrameTestMemberArrays};

}  // namespace

ZQGL_DEFINE_RENDER_METHOD(FrameTestMember, 0, kLayout, 0, 0);

namespace {

// ---- Render entry ----------------------------------------------------------------

class RenderMethodFrameTest : public gfxtest::DrawProgramFixture {
 protected:
  // Takes a draw through the whole render entry. The primitive is reset first, so the method and
  // the computation index are set on fresh data, and gSeen is cleared last, so that ran can become
  // true through this draw alone.
  void Draw(const Bytes* program, int16_t computationIndex = 3) {
    ResetPrimitive(program);
    Primitive().renderMethod = &rm_FrameTestMember;
    // The primitive's data is big-endian whatever the host is, so the index is stored through the
    // byte-order helper and not assigned.
    kestrel::StoreBE16(Data().computationIndex, static_cast<uint16_t>(computationIndex));
    gSeen = BlockSeen();
    rm_FrameTestMember.render(&Primitive());
  }
};

TEST_F(RenderMethodFrameTest, DeviceInitPublishesEveryMethodByNameUntilShutdown) {
  auto* device = new ZQGL::Device;
  ASSERT_NE(device, nullptr);
  device->Init();
  bool found = false;
  EXPECT_EQ(ZQGL::DynamicLoader::GetRegisteredVar("FrameTestMember", found), &rm_FrameTestMember);
  EXPECT_TRUE(found);
  delete device;
  // The returned pointer is ignored here; the flag alone tells that deleting the device took the
  // name out again.
  ZQGL::DynamicLoader::GetRegisteredVar("FrameTestMember", found);
  EXPECT_FALSE(found);
}

// The plain program is drawn twice, so the second draw finds the descriptor as the first one left
// it, and that is the draw expected to allow the inline call. The third draw turns position into
// an 8-bit index, so it may not call inline, while colour stays at 16 bits.
TEST_F(RenderMethodFrameTest, EightBitPositionEntryRebuildsTheDescriptorForPositionOnly) {
  const Bytes plain = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes position8 = {8, 10, 0};
  Draw(&plain);
  EXPECT_EQ(GXGetVtxDesc(GX_VA_POS), GX_INDEX16);
  EXPECT_EQ(GXGetVtxDesc(GX_VA_CLR0), GX_INDEX16);
  Draw(&plain);
  ASSERT_TRUE(gSeen.ran);
  EXPECT_TRUE(gSeen.run.inlineCallAllowed);
  Draw(&position8);
  ASSERT_TRUE(gSeen.ran);
  EXPECT_FALSE(gSeen.run.inlineCallAllowed);
  EXPECT_EQ(GXGetVtxDesc(GX_VA_POS), GX_INDEX8);
  EXPECT_EQ(GXGetVtxDesc(GX_VA_CLR0), GX_INDEX16);
  EXPECT_EQ(gFrameTestMemberStaticData.attributeMask, 0x1200u);
  EXPECT_EQ(gFrameTestMemberStaticData.attributeCount, 2);
}

TEST_F(RenderMethodFrameTest, VariationsHoldForTheDrawAndAreTakenBackWhateverRan) {
  // Each entry is a 2, a field index and a big-endian 32-bit step, and a 0 ends the program. With
  // CurrentVariation at 2, field 4 moves by 6 * 2 = 12 bytes and field 5 by 4 * 2 = 8.
  const Bytes program = {2, 4, 0, 0, 0, 6, 2, 5, 0, 0, 0, 4, 0};
  struct Case { int16_t index; bool runs; };
  // Index 3 has a block, 5 and 6 have none. The fields must be back in place in all three cases,
  // so the rewind may not depend on a block having run.
  for (const Case& c : {Case{3, true}, Case{5, false}, Case{6, false}}) {
    CurrentVariation = 2;
    // The reset comes before the addresses are read, so that they are the unmoved ones. Draw
    // resets again with the same program.
    ResetPrimitive(&program);
    const uint32_t beforeA = Primitive().fields[gfxtest::kExtraA].data.address();
    const uint32_t beforeB = Primitive().fields[gfxtest::kExtraB].data.address();
    Draw(&program, c.index);
    EXPECT_EQ(gSeen.ran, c.runs) << c.index;
    if (c.runs) {
      EXPECT_EQ(gSeen.extraA - beforeA, 12u);
      EXPECT_EQ(gSeen.extraB - beforeB, 8u);
    }
    EXPECT_EQ(Primitive().fields[gfxtest::kExtraA].data.address(), beforeA) << c.index;
    EXPECT_EQ(Primitive().fields[gfxtest::kExtraB].data.address(), beforeB) << c.index;
    // The index is recorded even when no block answers to it.
    EXPECT_EQ(ZQGL::GeoPrim::gLastCompBlockIdx, c.index);
  }
}

TEST_F(RenderMethodFrameTest, RefusedProgramRunsNoBlockAndIsTakenBack) {
  // A valid variation for field 4 stands before the entry 9 that gets the program refused. The
  // test thus covers a refusal that comes after a field entry, and the address must still end
  // where it began.
  const Bytes program = {2, 4, 0, 0, 0, 6, 9, 0};
  CurrentVariation = 2;
  ResetPrimitive(&program);
  const uint32_t before = Primitive().fields[gfxtest::kExtraA].data.address();
  // Whatever the refused draw prints is swallowed and not compared.
  testing::internal::CaptureStdout();
  Draw(&program);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(gSeen.ran);
  EXPECT_EQ(Primitive().fields[gfxtest::kExtraA].data.address(), before);
}

// ---- Draw path: the bytes written to the GPU --------------------------------------

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }
// Shifts put the highest byte first, so the expected bytes are big-endian on any host.
void Append32(Bytes& out, uint32_t value) {
  Append(out, {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}
// Nine bytes: the opcode, then address and size. The address is converted with ToConsole because
// the stream holds 32-bit console addresses and not host pointers.
void CallCommand(Bytes& out, const void* list, uint32_t size) {
  out.push_back(0x40);
  Append32(out, kestrel::ToConsole(list));
  Append32(out, size);
}
// The array-base and stride loads of one attribute.
void ArrayLoads(Bytes& out, GXAttr attribute, const uint8_t* base, uint32_t stride) {
  // Registers count up from the position attribute, so position itself loads its base through 0xA0
  // and its stride through 0xB0. Each load is two bytes and a 32-bit value, 12 and 4 making up no
  // more than the pair.
  Append(out, {0x08, uint8_t(0xA0 + attribute - GX_VA_POS)});
  Append32(out, kestrel::ToConsole(base));
  Append(out, {0x08, uint8_t(0xB0 + attribute - GX_VA_POS)});
  Append32(out, stride);
}
// An empty triangle command, then `count` vertices of `attributes` indices each.
void Stream(Bytes& out, uint8_t type, uint32_t count, int attributes, int width) {
  Append(out, {0x90, 0, 0, type, uint8_t(count >> 8), uint8_t(count)});
  for (uint32_t v = 0; v < count; ++v)
    for (int a = 0; a < attributes; ++a) {
      // All attributes of a vertex carry the same index v. With width 1 just the low byte is
      // written, which is enough because the streams checked that way stay at 252 vertices or
      // fewer.
      if (width == 2) out.push_back(uint8_t(v >> 8));
      out.push_back(uint8_t(v));
    }
}

// Attribute, mask bit and stride share an index across these three tables, and a draw with n
// attributes uses the first n entries of each.
constexpr GXAttr kDrawAttributes[] = {GX_VA_POS, GX_VA_CLR0, GX_VA_TEX0, GX_VA_TEX1};
constexpr uint32_t kDrawMasks[] = {0x200, 0x1000, 0x4000, 0x8000};
constexpr uint32_t kStrides[] = {12, 4, 8, 8};

class DrawPathTest : public gfxtest::DrawProgramFixture {
 protected:
  void SetUp() override {
    DrawProgramFixture::SetUp();
    // The buffers are static and so allocated once for the whole run, while gtest builds a new
    // fixture object for each test. The member pointers therefore have to be set again every time.
    static uint8_t* capture = static_cast<uint8_t*>(VOP_allocalign("DrawPathTest capture", kCapture, 32, 0x400));
    static uint8_t* list = static_cast<uint8_t*>(VOP_allocalign("DrawPathTest list", 260, 32, 0x400));
    // Array bases move by up to 65535 vertices of 12 bytes.
    static uint8_t* arrays = static_cast<uint8_t*>(VOP_allocalign("DrawPathTest arrays", 1 << 20, 32, 0x400));
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(arrays, nullptr);
    captureBuffer = capture;
    sharedList = list;
    // The furthest move, 65535 vertices of 12 bytes, is 786420 bytes and stays inside the 1048576
    // allocated.
    arrayBase = arrays;
  }

  // Sets up `attributes` arrays and runs the default-program draw of `vertices`
  // vertices; gives the bytes written.
  Bytes DrawDefault(uint8_t type, uint32_t vertices, int attributes, bool lendList) {
    ResetPrimitive(nullptr, vertices);
    Data().state.mPrimitiveType = type;
    // The loop below ORs bits into the mask, so bits from an earlier draw of the same test must be
    // gone first.
    statics = StaticData();
    statics.state = &Data().state;
    statics.attributeCount = attributes;
    for (int a = 0; a < attributes; ++a) {
      statics.attributeMask |= kDrawMasks[a];
      ZQGL::RenderMethod::SetArray(kDrawAttributes[a], arrayBase, kStrides[a]);
    }
    // The index width has to agree with the path taken: 8-bit indices go with the lent list,
    // 16-bit ones with the immediate stream.
    ZQGL::GeoPrimStateExtension::SetCurrentVertex(statics.attributeMask, lendList ? GX_INDEX8 : GX_INDEX16);
    // Spoils the list's first bytes, so a list left by an earlier draw cannot be taken for one
    // written by this draw.
    kestrel::StoreBE32(sharedList, 0xFFFFFFFFu);
    gpDisplayList = lendList ? sharedList : nullptr;
    gDisplayListSize = lendList ? 260 : 0;
    run = PCodeData();
    run.fields = Primitive().fields;
    run.fieldCount = gfxtest::kTestFieldCount;
    // Selects the generated draw. Without this and without a display list DrawPrimitive writes
    // nothing, as the last test shows.
    run.defaultProgram = 1;
    return Captured([&] { DrawPrimitive(run, statics); });
  }
  template <typename F>
  Bytes Captured(F draw) {
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and this
    // function returns bytes. The result is copied out, as the next capture writes over the same
    // buffer.
    EXPECT_TRUE(GXRedirectWriteGatherPipe(captureBuffer, kCapture));
    draw();
    const uint32_t used = GXRestoreWriteGatherPipe();
    return Bytes(captureBuffer, captureBuffer + used);
  }
  // The array loads IncrementArrays writes after `count` vertices of the attributes.
  void Moved(Bytes& out, int attributes, uint32_t count) {
    const GXAttr order[] = {GX_VA_POS, GX_VA_CLR0, GX_VA_TEX0, GX_VA_TEX1};
    for (int a = 0; a < attributes; ++a) {
      // A running total, since every base is computed from the start of the array. After two
      // chunks of 252 the position base is 504 * 12 = 6048 bytes on. Tests that loop over cases
      // must clear moved between them.
      moved[a] += count;
      ArrayLoads(out, order[a], arrayBase + moved[a] * kStrides[a], kStrides[a]);
    }
  }
  // Zero bytes until the command starting at `from` fills whole 32s.
  static void Pad(Bytes& out, size_t from) {
    while ((out.size() - from) % 32 != 0) out.push_back(0);
  }

  // Large enough for the longest draw here: 65538 vertices with one 16-bit index each take about
  // 131 KB.
  static constexpr uint32_t kCapture = 256 * 1024;
  uint8_t* captureBuffer = nullptr;
  uint8_t* sharedList = nullptr;
  uint8_t* arrayBase = nullptr;
  PCodeData run;
  StaticData statics;
  uint32_t moved[4] = {};
};

TEST_F(DrawPathTest, SharedListChunksAndCallSizes) {
  struct Case { int attributes; uint32_t chunk; };
  // Each chunk is the largest multiple of 12 whose one-byte indices fit into 256 bytes after a
  // 3-byte header. Two attributes allow 126 vertices, hence 120; four allow 63, hence 60. A
  // multiple of 12 splits no line, triangle or quad.
  for (const Case& c : {Case{1, 252}, Case{2, 120}, Case{3, 84}, Case{4, 60}}) {
    std::fill(std::begin(moved), std::end(moved), 0u);
    const Bytes sent = DrawDefault(0x90, c.chunk, c.attributes, true);
    Bytes expected;
    CallCommand(expected, sharedList, 256);
    Moved(expected, c.attributes, c.chunk);
    // Padding counts from the draw header, so the 3 bytes of the empty command in front are left
    // out. Although the chunk used up all vertices, a final stream with count 0 is still expected.
    const size_t start = expected.size() + 3;
    Stream(expected, 0x90, 0, c.attributes, 1);
    Pad(expected, start);
    EXPECT_EQ(sent, expected) << c.attributes;
    Bytes list;
    Stream(list, 0x90, c.chunk, c.attributes, 1);
    // The list starts straight with the draw header, without the empty command that Stream puts
    // first. The rest is zero up to 260 bytes, 4 more than the call covers.
    list.erase(list.begin(), list.begin() + 3);
    list.resize(260, 0);
    EXPECT_EQ(Bytes(sharedList, sharedList + 260), list) << c.attributes;
  }
}

TEST_F(DrawPathTest, DefaultDrawsWriteTheseBytes) {
  struct Case { const char* name; uint8_t type; uint32_t vertices; int attributes; bool lendList; };
  const Case cases[] = {
      {"strip of 300 through the list", 0x98, 300, 1, true},
      {"two whole chunks", 0x90, 504, 1, true},
      {"triangles past a command's count", 0x90, 65538, 1, false},
      {"strip past a command's count", 0x98, 65537, 1, false},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(moved), std::end(moved), 0u);
    const Bytes sent = DrawDefault(c.type, c.vertices, c.attributes, c.lendList);
    Bytes expected;
    uint32_t remaining = c.vertices;
    const int width = c.lendList ? 1 : 2;
    if (c.lendList) {
      while (remaining >= 252) {
        CallCommand(expected, sharedList, 256);
        // A strip continues from its last two vertices, so it moves on by 250 and repeats two. Of
        // 300 vertices one chunk leaves 50 for the immediate stream, whereas 504 triangle vertices
        // leave 0.
        const uint32_t step = c.type == 0x98 ? 250 : 252;
        Moved(expected, c.attributes, step);
        remaining -= step;
      }
    }
    // The vertex count is 16 bits wide. 65535 divides by 3, so 65538 triangle vertices leave 3; a
    // strip again repeats two, so 65537 leave 4.
    const uint32_t perStream = 65535, advance = c.type == 0x98 ? 65533 : 65535;
    while (remaining > perStream) {
      const size_t start = expected.size() + 3;
      Stream(expected, c.type, perStream, c.attributes, width);
      Pad(expected, start);
      Moved(expected, c.attributes, advance);
      remaining -= advance;
    }
    const size_t start = expected.size() + 3;
    Stream(expected, c.type, remaining, c.attributes, width);
    Pad(expected, start);
    EXPECT_EQ(sent.size(), expected.size()) << c.name;
    // Finds the first mismatch for the failure message, which helps more than a dump of streams
    // this long.
    size_t differ = 0;
    while (differ < sent.size() && differ < expected.size() && sent[differ] == expected[differ]) ++differ;
    EXPECT_TRUE(sent == expected) << c.name << " first difference at byte " << differ;
  }
}

// The bytes are spelled out instead of built with Stream and Pad, so a mistake shared by those
// helpers and the draw path would show up here.
TEST_F(DrawPathTest, LiteralStreams) {
  // 10 vertices of 3 attributes with 16-bit indices: 3 + 60 bytes and one zero.
  Bytes sent = DrawDefault(0x90, 10, 3, false);
  ASSERT_EQ(sent.size(), 3u + 64u);
  EXPECT_EQ(Bytes(sent.begin() + 3, sent.begin() + 6), (Bytes{0x90, 0, 10}));
  EXPECT_EQ(Bytes(sent.begin() + 6, sent.begin() + 12), (Bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(sent.begin() + 12, sent.begin() + 18), (Bytes{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(sent.back(), 0);
  // No vertices: the empty command, a header with count 0 and 29 zero bytes.
  sent = DrawDefault(0x90, 0, 2, false);
  Bytes expected = {0x90, 0, 0, 0x90, 0, 0};
  expected.resize(6 + 29, 0);
  EXPECT_EQ(sent, expected);
}

TEST_F(DrawPathTest, OwnDisplayListIsCalledAndAProgramWithoutOneDrawsNothing) {
  run = PCodeData();
  run.fields = Primitive().fields;
  run.fieldCount = gfxtest::kTestFieldCount;
  EXPECT_TRUE(Captured([&] { DrawPrimitive(run, statics); }).empty());
  run.displayList = kestrel::ToConsole(sharedList);
  run.displayListSize = 256;
  // The flag may change how the call is issued but not the bytes that reach the GPU.
  for (uint8_t inlineCall : {0, 1}) {
    run.inlineCallAllowed = inlineCall;
    Bytes expected;
    CallCommand(expected, sharedList, 256);
    EXPECT_EQ(Captured([&] { DrawPrimitive(run, statics); }), expected) << int{inlineCall};
  }
}

}  // namespace
