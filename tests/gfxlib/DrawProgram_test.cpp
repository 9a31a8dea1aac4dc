// Draw programs: uploads into the volatile buffer only when a source changed, the
// flags that tell a method what to set up again, reservations, variation offsets
// and their rewind, the computation index, and programs that are refused.

#include "gfxlib/DrawProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawProgramFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ZQGLInternal::PCodeData;
using ZQGLInternal::ProcessPCode;

// Only the addresses of these two bytes matter, as they tell one method from the other.
const uint8_t kMethodA = 1, kMethodB = 2;
const uint8_t kEndProgram[2] = {0, 0};

// The statics of one method as a render function hands them to the run record.
struct MethodStatics {
  const uint8_t* identifier;
  uint8_t* volatileData[2] = {};
  const uint8_t* lastSource[2] = {};
  uint8_t* constant[1] = {};
  uint8_t* variable[1] = {};
  const uint8_t* defaultProgram = kEndProgram;

  // Builds a new run record for each draw but points it at the same statics, so what one draw
  // uploaded is known to the next. The count of two volatiles must match the length of the arrays
  // above.
  PCodeData Run() {
    PCodeData run;
    run.identifier = identifier;
    run.volatileData = volatileData;
    run.lastVolatileSource = lastSource;
    run.numVolatiles = 2;
    run.noUploadsConstantSize = constant;
    run.noUploadsVariableSize = variable;
    run.defaultPCode = defaultProgram;
    run.fieldCount = gfxtest::kTestFieldCount;
    run.methodName = "TestMethod";
    return run;
  }
};

class DrawProgramTest : public gfxtest::DrawProgramFixture {
 protected:
  // Runs the primitive's program for one method and returns the record. An index field of -1 means
  // the method has no computation index.
  PCodeData Process(MethodStatics& method, int indexField = -1) {
    PCodeData run = method.Run();
    ProcessPCode(run, &Primitive(), indexField);
    return run;
  }
  uint32_t Used() const { return volatileBuffer.Used(); }
  uint8_t* Start() const { return volatileBuffer.mbegin; }

  MethodStatics a{&kMethodA};
  MethodStatics b{&kMethodB};
};

bool AllFlags(const uint8_t (&flags)[ZQGLInternal::kBindTextureFlags], uint8_t value) {
  for (uint8_t flag : flags)
    if (flag != value) return false;
  return true;
}

// Coordinates (12 bytes a vertex) and colours (4) of two vertices.
const Bytes kUploadTwo = {3, 1, 12, 2, 4, 0xFF, 0xFF, 0};

// Two vertices need 2 x 12 = 24 bytes of coordinates and 2 x 4 = 8 of colours, placed back to back
// for 32 in all. The second run has the same method and sources, so the buffer level stays at 32
// and the old copies remain bound.
TEST_F(DrawProgramTest, SameMethodAgainUploadsNothingAndKeepsItsCopies) {
  ResetPrimitive(&kUploadTwo);
  const PCodeData first = Process(a);
  EXPECT_TRUE(first.methodChanged && first.stateChanged);
  EXPECT_TRUE(AllFlags(first.bindTexture, 1));
  ASSERT_EQ(a.volatileData[0], Start());
  ASSERT_EQ(a.volatileData[1], Start() + 24);
  EXPECT_EQ(std::memcmp(Start(), Data().coordinates, 24), 0);
  EXPECT_EQ(std::memcmp(Start() + 24, Data().colours, 8), 0);
  EXPECT_EQ(Used(), 32u);

  const PCodeData second = Process(a);
  EXPECT_FALSE(second.methodChanged || second.stateChanged);
  EXPECT_TRUE(AllFlags(second.bindTexture, 0));
  EXPECT_TRUE(second.inlineCallAllowed);
  EXPECT_EQ(a.volatileData[0], Start());
  EXPECT_EQ(a.volatileData[1], Start() + 24);
  EXPECT_EQ(Used(), 32u);
}

// Method b runs only an end entry and takes no buffer space. The new copies of a therefore start
// at byte 32 and bring the level to 64.
TEST_F(DrawProgramTest, AnotherMethodInBetweenUploadsEverythingAgainAndSetsEveryFlag) {
  ResetPrimitive(&kUploadTwo);
  Process(a);
  ResetPrimitive();
  Process(b);
  ResetPrimitive(&kUploadTwo);
  const PCodeData again = Process(a);
  EXPECT_TRUE(again.methodChanged);
  EXPECT_TRUE(AllFlags(again.bindTexture, 1));
  EXPECT_FALSE(again.inlineCallAllowed);
  EXPECT_EQ(a.volatileData[0], Start() + 32);
  EXPECT_EQ(a.volatileData[1], Start() + 32 + 24);
  EXPECT_EQ(Used(), 64u);
}

// A null program selects the default, whose display-list entry holds a big-endian address and
// size: 0, 0, 1, 0 reads as 256. The primitive's own program then replaces it entirely, so no list
// address carries over.
TEST_F(DrawProgramTest, NullProgramRunsTheMethodsDefault) {
  static const uint8_t defaultProgram[] = {7, 0x12, 0x34, 0x56, 0x78, 0, 0, 1, 0, 0, 0};
  a.defaultProgram = defaultProgram;
  const PCodeData run = Process(a);
  EXPECT_TRUE(run.defaultProgram);
  EXPECT_EQ(run.displayList, 0x12345678u);
  EXPECT_EQ(run.displayListSize, 256u);
  const Bytes own = {1, 0};
  ResetPrimitive(&own);
  const PCodeData ownRun = Process(a);
  EXPECT_FALSE(ownRun.defaultProgram);
  EXPECT_EQ(ownRun.displayList, 0u);
}

// A level exactly at the limit still uploads in place. One byte more makes the upload wait and
// start again at offset 0.
TEST_F(DrawProgramTest, UploadWithTheReserveReachedWaitsAndStartsAtTheBeginning) {
  struct Case { uint32_t used; uint32_t expectedOffset; bool waits; };
  const uint32_t limit = kVolatileSize - ZQGL::RenderContextExtension::kVolatileReserve;
  for (const Case& c : {Case{limit, limit, false}, Case{limit + 1, 0, true}}) {
    ResetPrimitive(&kUploadTwo);
    volatileBuffer.mcurrent = Start() + c.used;
    // Forgetting the sources and the last method forces an upload in both cases.
    a.lastSource[0] = a.lastSource[1] = nullptr;
    ZQGL::GeoPrim::gLastIdentifier = nullptr;
    const int frameBefore = ZQGL::RenderContext::gCurrentFrameNumber;
    Process(a);
    EXPECT_EQ(a.volatileData[0], Start() + c.expectedOffset) << c.used;
    EXPECT_EQ(ZQGL::RenderContext::gCurrentFrameNumber - frameBefore, c.waits ? 5 : 0) << c.used;
  }
}

// The level of 5 is first raised to 32. The constant part of 30 bytes takes 32, so the variable
// part starts at 64, and its 4 x 10 = 40 bytes round up to 64, which leaves the level at 128.
TEST_F(DrawProgramTest, ReservationsAreRoundedToWholeThirtyTwosInARow) {
  // Constant: 3 x 10 bytes; variable: 4 bytes x Parameters word 1 (10).
  const Bytes program = {5, 0, 3, 10, 0, 0, 0, 6, 0, 4, 0xFF, 0, 0};
  ResetPrimitive(&program);
  kestrel::StoreBE32(Data().parameters + 4, 10);
  volatileBuffer.mcurrent = Start() + 5;
  Process(a);
  EXPECT_EQ(a.constant[0], Start() + 32);
  EXPECT_EQ(a.variable[0], Start() + 64);
  EXPECT_EQ(Used(), 128u);
}

// Each entry moves its field by the variation number times its size: 2 x 96 = 192, or 2 x 6 = 12
// and 2 x 4 = 8 for two fields. Variation 0 moves nothing, and the rewind must be exact then too.
TEST_F(DrawProgramTest, VariationEntriesMoveFieldsAndTheRewindMovesThemBack) {
  struct Case { Bytes program; int32_t variation; uint32_t movedA, movedB; };
  const Case cases[] = {
      {{2, 4, 0, 0, 0, 96, 0}, 2, 192, 0},
      {{2, 4, 0, 0, 0, 6, 2, 5, 0, 0, 0, 4, 0}, 2, 12, 8},
      {{2, 4, 0, 0, 0, 6, 2, 5, 0, 0, 0, 4, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ResetPrimitive(&c.program);
    ZQGLInternal::CurrentVariation = c.variation;
    const uint32_t beforeA = Primitive().fields[gfxtest::kExtraA].data.address();
    const uint32_t beforeB = Primitive().fields[gfxtest::kExtraB].data.address();
    PCodeData run = Process(a);
    EXPECT_EQ(Primitive().fields[gfxtest::kExtraA].data.address() - beforeA, c.movedA);
    EXPECT_EQ(Primitive().fields[gfxtest::kExtraB].data.address() - beforeB, c.movedB);
    ZQGLInternal::RewindVariations(run);
    EXPECT_EQ(Primitive().fields[gfxtest::kExtraA].data.address(), beforeA);
    EXPECT_EQ(Primitive().fields[gfxtest::kExtraB].data.address(), beforeB);
  }
}

// The bytes FF FE read as a signed big-endian value give -2, and the two bytes behind them are
// ignored. A new index alone marks the state as changed without counting as a method change, yet
// it still rules out the inline call.
TEST_F(DrawProgramTest, ComputationIndexIsTheSignedFirstTwoBytesOfItsField) {
  const uint8_t bytes[4] = {0xFF, 0xFE, 0x12, 0x34};
  std::memcpy(Data().computationIndex, bytes, 4);
  const PCodeData first = Process(a, gfxtest::kComputationIndex);
  EXPECT_EQ(first.computationIndex, -2);
  EXPECT_EQ(ZQGL::GeoPrim::gLastCompBlockIdx, -2);
  EXPECT_FALSE(Process(a, gfxtest::kComputationIndex).stateChanged);
  kestrel::StoreBE16(Data().computationIndex, 4);
  const PCodeData changed = Process(a, gfxtest::kComputationIndex);
  EXPECT_TRUE(changed.stateChanged && !changed.methodChanged && !changed.inlineCallAllowed);
  // Without an index field the value is 0, whatever the previous run read.
  EXPECT_EQ(Process(a).computationIndex, 0);
}

bool gCleanedUp = false;
// Toggles instead of setting, so that a second call would undo the first and fail the check.
void CleanUp() { gCleanedUp = !gCleanedUp; }

// The first run makes a the current method. Running a again is no change and must leave the hook
// waiting, and only b sets it off and clears it.
TEST_F(DrawProgramTest, CleanUpFunctionRunsOnceAtTheNextMethodChange) {
  Process(a);
  gCleanedUp = false;
  ZQGL::RenderMethod::gCleanUpFunction = CleanUp;
  Process(a);
  EXPECT_FALSE(gCleanedUp);
  Process(b);
  EXPECT_TRUE(gCleanedUp);
  EXPECT_EQ(ZQGL::RenderMethod::gCleanUpFunction, nullptr);
}

// Every program starts with a variation entry on field 4 that must be taken back.
TEST_F(DrawProgramTest, BadProgramsAreStoppedWithAMessageAndNotDrawn) {
  struct Case { const char* name; Bytes tail; const char* reason; bool colourless = false; };
  // 5000 entries of kind 1 without an end. The walk has to give up on its own, because the storage
  // behind the copied bytes may hold zeros that would read as an end.
  Bytes noEnd(5000, 1);
  const Case cases[] = {
      {"kind 9", {9, 0}, "unknown entry kind"},
      {"kind 12", {12, 0}, "unknown entry kind"},
      {"texture 8", {4, 8, 0}, "eight bind flags"},
      {"index flag 24", {8, 24, 0}, "24 index flags"},
      {"variation field past the table", {2, 7, 0, 0, 0, 1, 0}, "field index past"},
      {"upload field past the table", {3, 7, 4, 0xFF, 0xFF, 0}, "field index past"},
      {"reservation field past the table", {6, 9, 4, 0xFF, 0, 0}, "field index past"},
      {"too many upload pairs", {3, 1, 12, 2, 4, 1, 12, 0xFF, 0xFF, 0}, "more upload pairs"},
      {"two constant reservations", {5, 0, 1, 4, 0, 1, 4, 0, 0, 0, 0}, "more than one constant"},
      {"two variable reservations", {6, 0, 4, 0, 4, 0xFF, 0, 0}, "more than one variable"},
      {"variations apart", {1, 2, 5, 0, 0, 0, 4, 0}, "do not stand together"},
      {"reservation beyond the buffer", {6, 0, 4, 0xFF, 0, 0}, "does not fit"},
      {"upload of a field without data", {3, 2, 4, 0xFF, 0xFF, 0}, "has no data", true},
      {"no end", noEnd, "does not end"},
  };
  for (const Case& c : cases) {
    // With variation 3 this entry moves field 4 by 3 x 6 = 18 bytes before the faulty entry is
    // reached, so a refusal has something to take back.
    Bytes program = {2, 4, 0, 0, 0, 6};
    program.insert(program.end(), c.tail.begin(), c.tail.end());
    ResetPrimitive(&program);
    // The product is exactly 2 to the power of 32, which would come out as 0 in 32 bits and seem
    // to fit.
    kestrel::StoreBE32(Data().parameters + 4, 0x40000000);  // 4 GiB of 4-byte elements
    // Comes after ResetPrimitive, which binds the colours again.
    if (c.colourless) Primitive().fields[gfxtest::kColours].data = nullptr;
    ZQGLInternal::CurrentVariation = 3;
    const uint32_t before = Primitive().fields[gfxtest::kExtraA].data.address();
    testing::internal::CaptureStdout();
    PCodeData run = Process(a);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Called after a refusal as well. The field must end up exactly where it began, not moved back
    // twice.
    ZQGLInternal::RewindVariations(run);
    EXPECT_TRUE(run.refused) << c.name;
    EXPECT_NE(printed.find("TestMethod"), std::string::npos) << c.name << ": " << printed;
    EXPECT_NE(printed.find(c.reason), std::string::npos) << c.name << ": " << printed;
    EXPECT_EQ(Primitive().fields[gfxtest::kExtraA].data.address(), before) << c.name;
    // With no last method recorded, the next draw counts as a method change and sets everything up
    // again.
    EXPECT_EQ(ZQGL::GeoPrim::gLastIdentifier, nullptr) << c.name;
  }
}

}  // namespace
