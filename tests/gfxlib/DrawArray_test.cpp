// Run-time models and draw arrays: chunking of long draws (strips overlapping by two
// elements), the per-chunk field bindings, the display-list lending rule, locking,
// the model's list growth and what its draw publishes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "RecordingRenderMethod.h"
#include "gfxlib/DrawArray.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/DynamicModel.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLMemory.h"

using gfxtest::RecordingRenderMethod;
using ZQGL::DrawArray;
using ZQGL::DynamicModel;

namespace {

// The null ends the name list and has no partner among the sizes, which run parallel to the names.
// Coordinates takes 4 bytes per element, so the address expected for element n is the buffer's
// start plus 4 x n.
const char* const kFieldNames[] = {"Parameters", "Coordinates", "Fixed", nullptr};
const int32_t kFieldSizes[] = {16, 4, 64};

// Gives each test an array bound to a three-field primitive whose render method only records its
// draws. Parameters is already the parameter variable and Coordinates is bound to the buffer, so a
// test can call Draw at once or rebind first.
class DrawArrayTest : public gfxtest::GraphicsFrame {
 protected:
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();  // the GPU's command FIFO
    // Room for the three fields named above in a single block. TearDown has to free it with the
    // same size.
    primitive = static_cast<ZQGL::GeoPrim*>(ZQGLInternal::ZQGLMalloc(ZQGL::GeoPrim::SizeFor(3), nullptr));
    ASSERT_NE(primitive, nullptr);
    primitive->renderMethod.set(method.Method());
    buffer = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(kBufferBytes, nullptr));
    ASSERT_NE(buffer, nullptr);
    array = new DrawArray;
    ASSERT_NE(array, nullptr);
    ASSERT_TRUE(array->SetGeoPrim(primitive));
    ASSERT_TRUE(array->SetParamName("Parameters"));
    // The element size is 4, and the count of -1 makes the bound count follow each chunk. A
    // positive count stays fixed instead.
    ASSERT_TRUE(array->SetVar("Coordinates", buffer, 4, -1));
  }
  // The array goes first because it still refers to the buffer and the primitive. The base class,
  // set up first, is torn down last.
  void TearDown() override {
    delete array;
    ZQGLInternal::ZQGLFree(buffer, kBufferBytes);
    ZQGLInternal::ZQGLFree(primitive, ZQGL::GeoPrim::SizeFor(3));
    GraphicsFrame::TearDown();
  }
  // Recorded addresses are 32-bit console addresses, so the buffer's host pointer is converted
  // before subtracting. The result is in bytes: a chunk starting at element 65533 gives 262132.
  uint32_t Offset(const gfxtest::RecordedField& field) const { return field.address - ToConsole(buffer); }
  static uint32_t ToConsole(const void* p) { return kestrel::ToConsole(p); }

  // 280000 bytes hold the 70000 four-byte elements of the longest draw here.
  static constexpr uint32_t kBufferBytes = 70000 * 4;
  RecordingRenderMethod method{"DrawArrayRecorder", kFieldNames, kFieldSizes};
  ZQGL::GeoPrim* primitive = nullptr;
  uint8_t* buffer = nullptr;
  DrawArray* array = nullptr;
};

TEST_F(DrawArrayTest, OnlyTypesThatCanBeCutIntoChunksAreTaken) {
  struct Case {
    int32_t type;
    bool taken;
  };
  const Case cases[] = {{GX_QUADS, true},      {GX_TRIANGLES, true},     {GX_TRIANGLESTRIP, true},
                        {GX_TRIANGLEFAN, false}, {GX_LINES, true},       {GX_LINESTRIP, false},
                        {GX_POINTS, true},     {ZQGL::PT_SPRITE, true}, {0x42, false}};
  for (const Case& c : cases) {
    // Starting every case from a known type shows that a refused type leaves the earlier one in
    // place.
    ASSERT_TRUE(array->SetPrimitiveType(GX_LINES));
    EXPECT_EQ(array->SetPrimitiveType(c.type), c.taken) << c.type;
    EXPECT_EQ(array->GetPrimitiveType(), c.taken ? c.type : GX_LINES) << c.type;
  }
}

// The second chunk of 70000 points has 70000 - 65535 = 4465 elements. A strip steps back two
// elements to 65533 and so sends 4467. With 65536 strip vertices only one is new in the second
// chunk, and the two repeated ones make it a whole triangle of 3.
TEST_F(DrawArrayTest, LongDrawsAreCutIntoChunksOfAtMost65535AndStripsOverlapByTwo) {
  struct Chunk {
    uint32_t elements;
    uint32_t first;
  };
  struct Case {
    int32_t type;
    uint32_t count;
    std::vector<Chunk> chunks;
  };
  const Case cases[] = {
      {GX_POINTS, 70000, {{65535, 0}, {4465, 65535}}},
      {GX_TRIANGLESTRIP, 70000, {{65535, 0}, {4467, 65533}}},
      {GX_TRIANGLES, 65535, {{65535, 0}}},
      {GX_TRIANGLESTRIP, 65535, {{65535, 0}}},
      {GX_TRIANGLESTRIP, 65536, {{65535, 0}, {3, 65533}}},
      {GX_QUADS, 8, {{8, 0}}},
  };
  for (const Case& c : cases) {
    // The recorder appends to its list, so it is emptied to let draws[i] match chunk i of this
    // case.
    method.draws.clear();
    ASSERT_TRUE(array->SetPrimitiveType(c.type));
    ASSERT_TRUE(array->Draw(c.count));
    ASSERT_EQ(method.draws.size(), c.chunks.size()) << c.type << " " << c.count;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const gfxtest::RecordedDraw& draw = method.draws[i];
      // The first word of Parameters carries the element count of the chunk, not of the whole
      // draw, while the field itself stays a single element.
      EXPECT_EQ(draw.firstWord, c.chunks[i].elements) << c.count << " chunk " << i;
      EXPECT_EQ(draw.fields[0].count, 1u);
      EXPECT_EQ(draw.fields[1].count, c.chunks[i].elements) << c.count << " chunk " << i;
      EXPECT_EQ(Offset(draw.fields[1]), c.chunks[i].first * 4) << c.count << " chunk " << i;
    }
  }
}

// Shows that count and address are handled apart. A fixed count of 7 is kept in both chunks, yet
// the address still moves on by 65535 x 4 = 262140 bytes.
TEST_F(DrawArrayTest, FixedAndCountedVariablesKeepTheirBinding) {
  alignas(4) static uint8_t fixed[64];
  // With element size 0 the address stays put from chunk to chunk, and the field is bound with
  // count 1 although 5 is passed.
  ASSERT_TRUE(array->SetVar("Fixed", fixed, 0, 5));
  ASSERT_TRUE(array->SetVar("Coordinates", buffer, 4, 7));  // always 7 elements
  ASSERT_TRUE(array->SetPrimitiveType(GX_POINTS));
  ASSERT_TRUE(array->Draw(70000));
  ASSERT_EQ(method.draws.size(), 2u);
  for (const auto& draw : method.draws) {
    EXPECT_EQ(draw.fields[2].address, kestrel::ToConsole(fixed));
    EXPECT_EQ(draw.fields[2].count, 1u);
    EXPECT_EQ(draw.fields[1].count, 7u);
  }
  EXPECT_EQ(Offset(method.draws[1].fields[1]), 65535u * 4);
}

TEST_F(DrawArrayTest, UnknownNamesAreRefusedAndMisalignedAddressesReportedButTaken) {
  EXPECT_FALSE(array->SetVar("Colours", buffer, 4, -1));
  // The refused name also drops the Parameters choice made in SetUp, which the last check of this
  // test depends on.
  EXPECT_FALSE(array->SetParamName("Colours"));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(array->SetVar("Fixed", buffer + 2, 0, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DrawArray: User Var: Fixed is not aligned to 4-byte boundary!\n");
  ASSERT_TRUE(array->Draw(1));
  ASSERT_EQ(method.draws.size(), 1u);
  EXPECT_EQ(method.draws[0].fields[2].address, kestrel::ToConsole(buffer + 2));
  // Without a parameter variable the first field is left as it was bound.
  EXPECT_EQ(method.draws[0].fields[0].address, 0u);
}

// A locked array reports failure instead of queuing the draw: after Unlock there is one recorded
// draw, not two.
TEST_F(DrawArrayTest, LockedArraysDrawNothingUntilUnlocked) {
  array->Lock();
  EXPECT_FALSE(array->Draw(10));
  EXPECT_TRUE(method.draws.empty());
  array->Unlock();
  EXPECT_TRUE(array->Draw(10));
  EXPECT_EQ(method.draws.size(), 1u);
}

// The list's first byte tells which primitive type it was built for. Points find it built for
// triangles and get no list, and the last step shows that this draw left the list intact for
// triangles.
TEST_F(DrawArrayTest, TheListIsLentWhileEmptyOrBuiltForTheArraysTypeAndOnlyDuringTheDraw) {
  // The method builds a list for the state's type the first time it is lent one.
  uint8_t builtFor = GX_TRIANGLES;
  method.onDraw = [&](ZQGL::GeoPrim*) {
    uint8_t* list = ZQGLInternal::gpDisplayList;
    // Writing the type over the first byte removes the empty marker, so later draws leave the list
    // as it was built.
    if (list != nullptr && kestrel::LoadBE32(list) == DrawArray::kEmptyDisplayList) list[0] = builtFor;
  };
  struct Step {
    int32_t arrayType;
    uint8_t stateType;
    bool lent;
  };
  const Step steps[] = {
      {GX_TRIANGLES, GX_TRIANGLES, true},   // empty: lent, built for triangles
      {GX_TRIANGLES, GX_TRIANGLES, true},   // built for the array's type
      {GX_POINTS, GX_POINTS, false},        // built for another type
      {GX_TRIANGLES, GX_TRIANGLES, true},
  };
  for (const Step& step : steps) {
    method.draws.clear();
    builtFor = step.stateType;
    ASSERT_TRUE(array->SetPrimitiveType(step.arrayType));
    ASSERT_TRUE(array->Draw(3));
    ASSERT_EQ(method.draws.size(), 1u);
    EXPECT_EQ(method.draws[0].lentList != nullptr, step.lent) << step.arrayType;
    EXPECT_EQ(method.draws[0].lentListSize, step.lent ? 260u : 0u);
    // Both globals must be cleared after the draw, or a later draw by someone else could take this
    // array's list for its own.
    EXPECT_EQ(ZQGLInternal::gpDisplayList, nullptr);
    EXPECT_EQ(ZQGLInternal::gDisplayListSize, 0u);
  }
  // The list is still built for the array's type here, so only the switch can keep it from being
  // lent.
  array->SetDisplayListLending(false);
  method.draws.clear();
  ASSERT_TRUE(array->Draw(3));
  EXPECT_EQ(method.draws[0].lentList, nullptr);
}

// Translation stands in the last matrix row. The model moves by (10, 20) and both view matrices
// scale x and y by 2, so the published x is 10 x 2 = 20 and the model-view y is 20 x 2 = 40, while
// the model matrix keeps its 20.
TEST_F(DrawArrayTest, ModelDrawPublishesItsMatricesAndStartsChangeDetectionAfresh) {
  const MATRIX4 savedViewProjection = ZQGLInternal::gGlobalViewProjectionMatrix;
  const MATRIX4 savedView = ZQGLInternal::gGlobalViewMatrix;
  MATRIX4 viewProjection{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  ZQGLInternal::gGlobalViewProjectionMatrix = viewProjection;
  ZQGLInternal::gGlobalViewMatrix = viewProjection;
  const MATRIX4 model{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 0, 1}}};
  array->SetLocalMatrix(model);
  // Static storage lets a lambda without captures reach the counter, as the clean-up hook is a
  // plain function pointer. The separate assignment resets it when the test is repeated in one
  // process.
  static int cleanUps = 0;
  cleanUps = 0;
  ZQGL::RenderMethod::gCleanUpFunction = [] { ++cleanUps; };
  // Stale values that the draw has to clear. Any non-null address serves as the identifier.
  ZQGL::GeoPrim::gLastIdentifier = &cleanUps;
  ZQGL::GeoPrim::gLastCompBlockIdx = 4;
  ZQGLInternal::CurrentVariation = 3;
  bool sawFreshState = false;
  float publishedX = 0;
  // The state is examined from inside the draw, because it has to be fresh by the time the method
  // runs.
  method.onDraw = [&](ZQGL::GeoPrim*) {
    sawFreshState = ZQGL::GeoPrim::gLastIdentifier == nullptr && ZQGL::GeoPrim::gLastCompBlockIdx == -1 &&
                    ZQGLInternal::CurrentVariation == 0;
    bool found = false;
    auto* published = static_cast<ZQGLInternal::PublishedMatrix4*>(
        ZQGL::DynamicLoader::GetRegisteredVar("ZQGL::ViewPort::gpModelViewProjectionMatrix", found));
    // A failed assertion leaves only the lambda. publishedX then stays 0 and the check after the
    // draw fails as well.
    ASSERT_TRUE(found);
    publishedX = published->m[3][0];
  };
  ASSERT_TRUE(array->Draw(3));
  EXPECT_TRUE(sawFreshState);
  EXPECT_EQ(publishedX, 20.0f);  // the model's translation through the scale of 2
  EXPECT_EQ(ZQGLInternal::gGlobalModelMatrix.m[3][1], 20.0f);
  EXPECT_EQ(ZQGLInternal::gGlobalModelViewMatrix.m[3][1], 40.0f);
  EXPECT_EQ(cleanUps, 1);
  EXPECT_EQ(ZQGL::RenderMethod::gCleanUpFunction, nullptr);
  ZQGLInternal::gGlobalViewProjectionMatrix = savedViewProjection;
  ZQGLInternal::gGlobalViewMatrix = savedView;
}

// The model's lists, with an allocator that can be told to fail.
int gFailAfter = -1;
// Zero fails every call, a positive value lets that many calls through first, and a negative one
// never fails. With 1 the first call succeeds and lowers the count to 0, so the second returns
// null.
void* FailingMalloc(unsigned long size, const char* label) {
  if (gFailAfter == 0) return nullptr;
  if (gFailAfter > 0) --gFailAfter;
  return ZQGLInternal::DefaultMalloc(size, label);
}

// Growth takes more than one allocation, so a failure can come when one new list already exists.
// In either case count and capacity must stay at 16.
TEST_F(DrawArrayTest, TheSeventeenthPrimitiveGrowsTheListsFrom16To32AndAFailedGrowthKeepsTheModel) {
  DynamicModel* model = new DynamicModel;
  ASSERT_NE(model, nullptr);
  for (int index = 0; index < 16; ++index) ASSERT_EQ(model->AddGeoPrim(primitive), index);
  EXPECT_EQ(model->GetCapacity(), 16);
  // Installed only after the first 16 primitives are in, so that the failures hit the growth and
  // nothing before it.
  ZQGLInternal::ZQGLMalloc = FailingMalloc;
  struct Case {
    int failAfter;  // allocations that succeed before one fails
  };
  for (const Case c : {Case{0}, Case{1}}) {
    gFailAfter = c.failAfter;
    EXPECT_EQ(model->AddGeoPrim(primitive), -1) << c.failAfter;
    EXPECT_EQ(model->GetCapacity(), 16);
    EXPECT_EQ(model->GetCount(), 16);
  }
  gFailAfter = -1;
  ZQGLInternal::ZQGLMalloc = ZQGLInternal::DefaultMalloc;
  // Index 16 shows that the two failed attempts used up no place in the lists.
  EXPECT_EQ(model->AddGeoPrim(primitive), 16);
  EXPECT_EQ(model->GetCapacity(), 32);
  model->Draw();
  // The same primitive was added 17 times and is drawn once for each entry, including those moved
  // over by the growth.
  EXPECT_EQ(method.draws.size(), 17u);
  delete model;
}

}  // namespace
