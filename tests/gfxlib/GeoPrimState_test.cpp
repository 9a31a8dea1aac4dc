// Render states: building them from model-file text, and the GPU state Use leaves,
// read back from the register state once the command processor has decoded it.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/VOP.h"
#include "gfxlib/GeoPrimStateText.h"
#include "gfxlib/SymbolPool.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"

// This file's names stay its own when test files are compiled together.
namespace geo_prim_state_test {

namespace {

using ZQGL::GeoPrimState;
using ZQGL::GeoPrimStateExtension;
using ZQGL::TevStage;
using namespace ZQGLInternal;

// The two lookups report in different forms: the common one puts the refused name in single
// quotes, the platform one appends it bare after a space.
constexpr const char kInvalidCommon[] = "INTERNAL ERROR: Invalid GeoPrimState function parameter";
constexpr const char kInvalidPlatform[] = "INTERNAL ERROR: Invalid GeoPrimState value";

// The 15 words of a state, for comparing whole states.
struct Words {
  int32_t w[15];
  bool operator==(const Words&) const = default;
};
// The order here fixes the meaning of the hand-written Words lists in the setter test. Changing it
// means reordering those lists, since a swapped pair of integers still compiles.
Words WordsOf(const GeoPrimState& s) {
  return Words{{s.mPrimitiveType, s.mDepthTestMethod, s.mAlphaBlendMode, s.mAlphaCompareValue,
                s.mAlphaTestMethod, s.mTransparencyMethod, s.mCustomBlendMode, s.mCustomSourceFactor,
                s.mCustomDestinationFactor, s.mCustomLogicOp, s.mCullDirection, s.mZWrites,
                s.mAlphaTestEnable, s.mCullEnable, s.mAlphaWrites}};
}
std::string Show(const Words& words) {
  std::string out;
  for (int32_t w : words.w) out += std::to_string(w) + " ";
  return out;
}

// A state built from text, with what the constructor reported and printed.
struct Built {
  GeoPrimState* state = nullptr;
  bool destroy = false;
  // A value the constructor would hardly choose by itself; the text tests expect it back, which
  // shows that the size argument is left untouched.
  int size = 1234;
  std::string printed;
};
// Runs the runtime constructor with stdout captured, so that a test can compare the printed
// message along with the state. The caller owns the returned state and hands it to
// RuntimeAllocGeoPrimStateDestructor.
Built Build(const std::string& text) {
  Built b;
  const std::string symbol = "RUNTIME_ALLOC::" + text + "\x7F" "ZQGL::GeoPrimState";
  testing::internal::CaptureStdout();
  b.state = static_cast<GeoPrimState*>(
      RuntimeAllocGeoPrimStateConstructor(text.c_str(), nullptr, b.size, b.destroy, symbol.c_str()));
  std::fflush(stdout);
  b.printed = testing::internal::GetCapturedStdout();
  return b;
}

class GeoPrimStateTextTest : public testing::Test {
 protected:
  // The constructor allocates its parser blocks and the state from the library's memory, so the
  // arena must be up before the first text is built. Once for the suite is enough.
  static void SetUpTestSuite() { VOP_startmemory(); }
};

struct TextCase {
  const char* text;
  // A plain function pointer, which the captureless lambdas in the table convert to.
  void (*expect)(GeoPrimState&);  // the default state changed as the text says
  bool destroy;
  const char* printed;            // a message the text must print, or "" for none
};

void Unchanged(GeoPrimState&) {}

// Names go through the lookup first and then the setter, and the two treat errors differently.
// DTM_ALWAYZ is unknown, so the lookup prints a message and returns 0, which the setter accepts as
// DTM_NEVER. PT_TRIANGLELIST is known and gives 144, which the depth setter refuses without a
// message, leaving the default.
TEST_F(GeoPrimStateTextTest, TextPropertiesSetTheirFieldsAndNothingElse) {
  // Some stored values differ from the name's value. PT_QUADSTRIP looks up as -2 and is stored as
  // 184, points. CD_CLOCKWISE looks up as 0 and is stored as 2. For Z writes any word other than
  // "true" means off, stored as 2, because 0 is kept for "no override".
  const TextCase cases[] = {
      {"SetAlphaBlendMode=ZQGL::ABM_ADD;SetTransparencyMethod=ZQGL::TM_ALPHA",
       [](GeoPrimState& s) { s.mAlphaBlendMode = 2, s.mTransparencyMethod = 1; }, false, ""},
      {"SetCullEnable=true", [](GeoPrimState& s) { s.mCullEnable = 1; }, false, ""},
      {"SetCullEnable=TRUE", Unchanged, false, ""},
      {"SetPrimitiveType=ZQGL::PT_QUADSTRIP", [](GeoPrimState& s) { s.mPrimitiveType = 184; }, false, ""},
      {"SetPrimitiveType=ZQGL::PT_TRIANGLEFAN", [](GeoPrimState& s) { s.mPrimitiveType = 160; }, false, ""},
      {"SetDepthTestMethod=ZQGL::DTM_ALWAYS", [](GeoPrimState& s) { s.mDepthTestMethod = 7; }, false, ""},
      {"SetDepthTestMethod=ZQGL::DTM_ALWAYZ", [](GeoPrimState& s) { s.mDepthTestMethod = 0; }, false,
       "INTERNAL ERROR: Invalid GeoPrimState function parameter 'ZQGL::DTM_ALWAYZ'\n"},
      // A name of another group is refused by the setter rather than masked by the GPU.
      {"SetDepthTestMethod=ZQGL::PT_TRIANGLELIST", Unchanged, false, ""},
      {"SetAlphaTestMethod=ZQGL::ATM_LEQUAL;SetAlphaCompareValue=200;SetAlphaTestEnable=false",
       [](GeoPrimState& s) { s.mAlphaTestMethod = 3, s.mAlphaCompareValue = 200, s.mAlphaTestEnable = 0; },
       false, ""},
      {"SetShading=ZQGL::S_GOURAUD;SetTextureEnable=true;SetTextureCoordType=ZQGL::TCT_UV;"
       "SetChromaColour=0xFF00FF",
       Unchanged, false, ""},
      {"GCEXTOBJ_SetZWritesEnable=true", [](GeoPrimState& s) { s.mZWrites = 1; }, false, ""},
      {"GCEXTOBJ_SetZWritesEnable=yes", [](GeoPrimState& s) { s.mZWrites = 2; }, false, ""},
      {"GCEXTOBJ_SetCullDirection=ZQGL::CD_COUNTERCLOCKWISE", [](GeoPrimState& s) { s.mCullDirection = 1; },
       false, ""},
      {"GCEXTOBJ_SetCullDirection=ZQGL::CD_CLOCKWISE", [](GeoPrimState& s) { s.mCullDirection = 2; }, false, ""},
      {"GCEXTOBJ_SetBlendMode=ZQGL::GCBM_LOGIC,ZQGL::GCBL_DSTALPHA,ZQGL::GCBL_INVDSTCLR,ZQGL::GCLO_XOR",
       [](GeoPrimState& s) {
         // The blend property takes four values in the order mode, source, destination and logic
         // operation, and also switches the blend mode to 6, custom. With fewer values, as in the
         // case after this one, nothing is changed.
         s.mAlphaBlendMode = 6, s.mCustomBlendMode = 2, s.mCustomSourceFactor = 6;
         s.mCustomDestinationFactor = 3, s.mCustomLogicOp = 6;
       },
       false, ""},
      {"GCEXTOBJ_SetBlendMode=ZQGL::GCBM_BLEND,ZQGL::GCBL_ONE", Unchanged, false, ""},
      {"GCEXTOBJ_SetBlendMode=ZQGL::GCBM_BLEND,ZQGL::GCBL_ONE,ZQGL::GCBL_ONE,ZQGL::GCLO_NOPE",
       [](GeoPrimState& s) {
         // An unknown name doesn't drop the property: the logic operation becomes 0 with a
         // message, while the other three values are stored as given.
         s.mAlphaBlendMode = 6, s.mCustomBlendMode = 1, s.mCustomSourceFactor = 1;
         s.mCustomDestinationFactor = 1, s.mCustomLogicOp = 0;
       },
       false, "INTERNAL ERROR: Invalid GeoPrimState value ZQGL::GCLO_NOPE\n"},
      {"GCEXTOBJ_Unknown=1;SetUnknown=ZQGL::ABM_ADD", Unchanged, false, ""},
      {"UID=5", Unchanged, true, ""},
      {"UID=1,2,3;SetAlphaCompareValue=-3", [](GeoPrimState& s) { s.mAlphaCompareValue = -3; }, true, ""},
      // Malformed texts: tokens outside a property are dropped, wrong counts ignored.
      {"", Unchanged, false, ""},
      {";;;,,,===", Unchanged, false, ""},
      {"UID", Unchanged, false, ""},
      {"SetCullEnable", Unchanged, false, ""},
      {"SetCullEnable=true,false", Unchanged, false, ""},
      {"SetCullEnable=;SetCullEnable=true;", [](GeoPrimState& s) { s.mCullEnable = 1; }, false, ""},
      {"==;,SetCullEnable=true", [](GeoPrimState& s) { s.mCullEnable = 1; }, false, ""},
      {"stray;SetAlphaCompareValue=7=9;x", [](GeoPrimState& s) { s.mAlphaCompareValue = 9; }, false, ""},
      {"SetAlphaCompareValue=12abc", [](GeoPrimState& s) { s.mAlphaCompareValue = 12; }, false, ""},
  };
  for (const TextCase& c : cases) {
    Built b = Build(c.text);
    ASSERT_NE(b.state, nullptr) << c.text;
    // The expectation starts from a default state and changes the named fields, so comparing all
    // 15 words also catches a property that writes a field it should not.
    GeoPrimState expected;
    c.expect(expected);
    EXPECT_EQ(WordsOf(*b.state), WordsOf(expected))
        << c.text << "\n got " << Show(WordsOf(*b.state)) << "\nwant " << Show(WordsOf(expected));
    EXPECT_EQ(b.destroy, c.destroy) << c.text;
    EXPECT_EQ(b.size, 1234) << c.text;
    EXPECT_EQ(b.printed, c.printed) << c.text;
    RuntimeAllocGeoPrimStateDestructor(b.state, 0);
  }
}

struct NameCase {
  const char* name;
  int32_t value;
};

TEST_F(GeoPrimStateTextTest, EveryCommonNameGivesItsValue) {
  // Primitive types the GPU draws carry its draw opcodes, such as 144 for a triangle list. The
  // others have distinct negative values from -1 to -4, so they stay recognisable until the setter
  // replaces them.
  const NameCase cases[] = {
      {"ZQGL::PT_POINTLIST", 184}, {"ZQGL::PT_LINELIST", 168}, {"ZQGL::PT_LINESTRIP", 176},
      {"ZQGL::PT_LINELOOP", -1}, {"ZQGL::PT_TRIANGLELIST", 144}, {"ZQGL::PT_TRIANGLESTRIP", 152},
      {"ZQGL::PT_TRIANGLEFAN", 160}, {"ZQGL::PT_QUADLIST", 128}, {"ZQGL::PT_QUADSTRIP", -2},
      {"ZQGL::PT_POLYGON", -3}, {"ZQGL::PT_SPRITE", -4}, {"ZQGL::S_FLAT", 0}, {"ZQGL::S_GOURAUD", 1},
      {"ZQGL::S_SPECULAR", 2}, {"ZQGL::ABM_OFF", 0}, {"ZQGL::ABM_BLEND", 1}, {"ZQGL::ABM_ADD", 2},
      {"ZQGL::ABM_ATTENUATE", 3}, {"ZQGL::ABM_MODULATE", 4}, {"ZQGL::ABM_SUBTRACT", 5},
      {"ZQGL::ABM_CUSTOM", 6}, {"ZQGL::ATM_NEVER", 0}, {"ZQGL::ATM_LESS", 1}, {"ZQGL::ATM_EQUAL", 2},
      {"ZQGL::ATM_LEQUAL", 3}, {"ZQGL::ATM_GREATER", 4}, {"ZQGL::ATM_NOTEQUAL", 5},
      {"ZQGL::ATM_GEQUAL", 6}, {"ZQGL::ATM_ALWAYS", 7}, {"ZQGL::TM_OPAQUE", 0}, {"ZQGL::TM_ALPHA", 1},
      {"ZQGL::TM_CHROMAKEY", 2}, {"ZQGL::DTM_NEVER", 0}, {"ZQGL::DTM_LESS", 1}, {"ZQGL::DTM_EQUAL", 2},
      {"ZQGL::DTM_LEQUAL", 3}, {"ZQGL::DTM_GREATER", 4}, {"ZQGL::DTM_NOTEQUAL", 5},
      {"ZQGL::DTM_GEQUAL", 6}, {"ZQGL::DTM_ALWAYS", 7}, {"ZQGL::TCT_STQ", 0}, {"ZQGL::TCT_UV", 1},
      {"ZQGL::CD_CLOCKWISE", 0}, {"ZQGL::CD_COUNTERCLOCKWISE", 1}, {"ZQGL::DBT_NONE", 0},
      {"ZQGL::DBT_Z", 1}, {"ZQGL::DBT_W", 2},
  };
  testing::internal::CaptureStdout();
  for (const NameCase& c : cases) EXPECT_EQ(StringToCommonStateEnum(c.name), c.value) << c.name;
  // Unknown names give 0 too, so the empty output is what proves that the names expected to be 0,
  // such as S_FLAT, were really found.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(GeoPrimStateTextTest, EveryPlatformNameGivesItsGpuValue) {
  // Several names share a value on purpose. GX numbers source and destination blend factors alike,
  // so SRCCLR and DSTCLR are both 2 and the position of the argument decides which colour is
  // meant. The component counts and types likewise restart at 0 for each kind of attribute.
  const NameCase cases[] = {
      {"ZQGL::GCBM_NONE", 0}, {"ZQGL::GCBM_BLEND", 1}, {"ZQGL::GCBM_LOGIC", 2},
      {"ZQGL::GCBM_SUBTRACT", 3}, {"ZQGL::GCBM_MAX", 4}, {"ZQGL::GCBL_ZERO", 0}, {"ZQGL::GCBL_ONE", 1},
      {"ZQGL::GCBL_SRCCLR", 2}, {"ZQGL::GCBL_INVSRCCLR", 3}, {"ZQGL::GCBL_SRCALPHA", 4},
      {"ZQGL::GCBL_INVSRCALPHA", 5}, {"ZQGL::GCBL_DSTALPHA", 6}, {"ZQGL::GCBL_INVDSTALPHA", 7},
      {"ZQGL::GCBL_DSTCLR", 2}, {"ZQGL::GCBL_INVDSTCLR", 3}, {"ZQGL::GCLO_CLEAR", 0},
      {"ZQGL::GCLO_AND", 1}, {"ZQGL::GCLO_REVAND", 2}, {"ZQGL::GCLO_COPY", 3}, {"ZQGL::GCLO_INVAND", 4},
      {"ZQGL::GCLO_NOOP", 5}, {"ZQGL::GCLO_XOR", 6}, {"ZQGL::GCLO_OR", 7}, {"ZQGL::GCLO_NOR", 8},
      {"ZQGL::GCLO_EQUIV", 9}, {"ZQGL::GCLO_INV", 10}, {"ZQGL::GCLO_REVOR", 11},
      {"ZQGL::GCLO_INVCOPY", 12}, {"ZQGL::GCLO_INVOR", 13}, {"ZQGL::GCLO_NAND", 14},
      {"ZQGL::GCLO_SET", 15}, {"ZQGL::GCA_VA_PNMTXIDX", 0}, {"ZQGL::GCA_VA_TEX0MTXIDX", 1},
      {"ZQGL::GCA_VA_TEX1MTXIDX", 2}, {"ZQGL::GCA_VA_TEX2MTXIDX", 3}, {"ZQGL::GCA_VA_TEX3MTXIDX", 4},
      {"ZQGL::GCA_VA_TEX4MTXIDX", 5}, {"ZQGL::GCA_VA_TEX5MTXIDX", 6}, {"ZQGL::GCA_VA_TEX6MTXIDX", 7},
      {"ZQGL::GCA_VA_TEX7MTXIDX", 8}, {"ZQGL::GCA_VA_POS", 9}, {"ZQGL::GCA_VA_NRM", 10},
      {"ZQGL::GCA_VA_CLR0", 11}, {"ZQGL::GCA_VA_CLR1", 12}, {"ZQGL::GCA_VA_TEX0", 13},
      {"ZQGL::GCA_VA_TEX1", 14}, {"ZQGL::GCA_VA_TEX2", 15}, {"ZQGL::GCA_VA_TEX3", 16},
      {"ZQGL::GCA_VA_TEX4", 17}, {"ZQGL::GCA_VA_TEX5", 18}, {"ZQGL::GCA_VA_TEX6", 19},
      {"ZQGL::GCA_VA_TEX7", 20}, {"ZQGL::GCA_VA_POS_MTX_ARRAY", 21}, {"ZQGL::GCA_VA_NRM_MTX_ARRAY", 22},
      {"ZQGL::GCA_VA_TEX_MTX_ARRAY", 23}, {"ZQGL::GCA_VA_LIGHT_ARRAY", 24}, {"ZQGL::GCA_VA_NBT", 25},
      {"ZQGL::GCA_VA_MAX_ATTR", 26}, {"ZQGL::GCA_VA_NULL", 255}, {"ZQGL::GCCC_POS_XY", 0},
      {"ZQGL::GCCC_POS_XYZ", 1}, {"ZQGL::GCCC_NRM_XYZ", 0}, {"ZQGL::GCCC_NRM_NBT", 1},
      {"ZQGL::GCCC_NRM_NBT3", 2}, {"ZQGL::GCCC_CLR_RGB", 0}, {"ZQGL::GCCC_CLR_RGBA", 1},
      {"ZQGL::GCCC_TEX_S", 0}, {"ZQGL::GCCC_TEX_ST", 1}, {"ZQGL::GCCT_U8", 0}, {"ZQGL::GCCT_S8", 1},
      {"ZQGL::GCCT_U16", 2}, {"ZQGL::GCCT_S16", 3}, {"ZQGL::GCCT_F32", 4}, {"ZQGL::GCCT_RGB565", 0},
      {"ZQGL::GCCT_RGB8", 1}, {"ZQGL::GCCT_RGBX8", 2}, {"ZQGL::GCCT_RGBA4", 3},
      {"ZQGL::GCCT_RGBA6", 4}, {"ZQGL::GCCT_RGBA8", 5},
  };
  testing::internal::CaptureStdout();
  for (const NameCase& c : cases) EXPECT_EQ(StringToPlatformStateEnum(c.name), c.value) << c.name;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(GeoPrimStateTextTest, NamesThatAreNotExactGiveZeroWithAMessage) {
  // Matching is exact: a bare prefix, lower case, an extra letter, a missing namespace and a
  // leading space are all refused. GCBM_NONE is a valid name, but for the platform lookup, so the
  // common one doesn't know it.
  const char* texts[] = {"", "ZQGL::PT_", "ZQGL::pt_pointlist", "ZQGL::PT_POINTLISTX", "PT_POINTLIST",
                         "ZQGL::GCBM_NONE", " ZQGL::TM_ALPHA"};
  for (const char* text : texts) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(StringToCommonStateEnum(text), 0) << text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kInvalidCommon) + " '" + text + "'\n");
  }
  // The reverse holds here: TM_ALPHA belongs to the common names and is refused by the platform
  // lookup.
  const char* platformTexts[] = {"", "ZQGL::GCBM_", "ZQGL::GCBL_ONEE", "ZQGL::TM_ALPHA"};
  for (const char* text : platformTexts) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(StringToPlatformStateEnum(text), 0) << text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kInvalidPlatform) + " " + text + "\n");
  }
}

TEST_F(GeoPrimStateTextTest, LongTextsWithManySeparatorsStayInBounds) {
  // The first property ends up with 3001 values where one is wanted, so it is ignored as a whole;
  // the property after it must still be read, which gives 99.
  std::string manyValues = "SetAlphaCompareValue=";
  for (int i = 0; i < 3000; ++i) manyValues += "1,";
  manyValues += "2;SetAlphaCompareValue=99";
  std::string manyProperties;
  // 3000 complete properties in one text are applied in order, so the last one, 2999, stands.
  for (int i = 0; i < 3000; ++i) manyProperties += "SetAlphaCompareValue=" + std::to_string(i) + ";";
  std::string separators(5000, ';');
  // Runs of 5000 separators stand on both sides of one valid property. Cull is switched on and the
  // compare value stays at its default of 16.
  separators += std::string(5000, ',') + "=SetCullEnable=true;" + std::string(5000, '=');
  const struct {
    const std::string& text;
    int32_t compareValue, cullEnable;
  } cases[] = {{manyValues, 99, 0}, {manyProperties, 2999, 0}, {separators, 16, 1}};
  for (const auto& c : cases) {
    Built b = Build(c.text);
    ASSERT_NE(b.state, nullptr);
    EXPECT_EQ(b.state->mAlphaCompareValue, c.compareValue);
    EXPECT_EQ(b.state->mCullEnable, c.cullEnable);
    RuntimeAllocGeoPrimStateDestructor(b.state, 0);
  }
}

// The library's allocator over the host heap, refusing the n-th request, so that the
// leak checker sees anything the constructor fails to give back.
int gAllocationsLeft = 0;
// Grants requests while the counter is above zero. The decrement happens on refused requests too,
// so the counter goes below zero and later requests stay refused until a test sets it again.
void* FailingMalloc(unsigned long size, const char*) {
  return gAllocationsLeft-- > 0 ? std::calloc(1, size) : nullptr;
}
void HostFree(void* block, unsigned long) { std::free(block); }

TEST_F(GeoPrimStateTextTest, RefusedMemoryGivesNullWithAMessageAndLeavesNothingAllocated) {
  // The hooks are global and the other tests allocate from the arena, so both are saved here and
  // put back at the end. They are swapped as a pair because a block has to be freed by the partner
  // of the function that allocated it.
  const MallocHook savedMalloc = ZQGLMalloc;
  const FreeHook savedFree = ZQGLFree;
  ZQGLMalloc = FailingMalloc;
  ZQGLFree = HostFree;
  // Three parser blocks, then the state itself.
  for (int allowed = 0; allowed < 4; ++allowed) {
    // With 0, 1 or 2 grants a parser block is refused; with 3 the parser gets its blocks and the
    // state itself fails. In each case the blocks already granted must be returned.
    gAllocationsLeft = allowed;
    Built b = Build("UID=1;SetCullEnable=true");
    EXPECT_EQ(b.state, nullptr) << allowed;
    EXPECT_NE(b.printed.find("out of memory"), std::string::npos) << allowed;
  }
  // Four grants are exactly enough, which ties the loop bound above to the real number of
  // requests. If the constructor starts to allocate more, this build fails.
  gAllocationsLeft = 4;
  Built b = Build("UID=1;SetCullEnable=true");
  ASSERT_NE(b.state, nullptr);
  EXPECT_TRUE(b.destroy);
  EXPECT_EQ(b.state->mCullEnable, 1);
  // The size passed in has no effect on freeing the state, and a null state is accepted.
  RuntimeAllocGeoPrimStateDestructor(b.state, 77);
  RuntimeAllocGeoPrimStateDestructor(nullptr, 0);
  ZQGLMalloc = savedMalloc;
  ZQGLFree = savedFree;
}

TEST_F(GeoPrimStateTextTest, RegisteredTypeBuildsStatesThroughThePool) {
  ZQGL::RuntimeAllocConstructorPool pool;
  ASSERT_TRUE(ZQGL::RegisterRenderStateTypes(pool));
  const ZQGL::RuntimeAllocConstructor construct = pool.FindConstructor("ZQGL::GeoPrimState");
  const ZQGL::RuntimeAllocDestructor destroy = pool.FindDestructor("ZQGL::GeoPrimState");
  // The lookup is by type name and must return the same two functions the other tests call
  // directly, so their results hold for states built through the pool.
  ASSERT_EQ(construct, &RuntimeAllocGeoPrimStateConstructor);
  ASSERT_EQ(destroy, &RuntimeAllocGeoPrimStateDestructor);
  int size = 0;
  bool destroyFlag = false;
  void* object = construct("SetAlphaBlendMode=ZQGL::ABM_SUBTRACT", nullptr, size, destroyFlag,
                           "RUNTIME_ALLOC::SetAlphaBlendMode=ZQGL::ABM_SUBTRACT");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(static_cast<GeoPrimState*>(object)->mAlphaBlendMode, 5);
  EXPECT_FALSE(destroyFlag);
  destroy(object, size);
  pool.FreeMemory();
}

TEST(GeoPrimState, SettersTakeTheirValuesAndRefuseOthers) {
  GeoPrimState s;
  // Read in the order of WordsOf, the defaults are triangle list, depth test less-or-equal,
  // blending off, and an alpha test that is on and passes values greater than 16. Z writes at 0
  // leave the decision to the render context, and alpha writes are on.
  EXPECT_EQ(WordsOf(s), (Words{{144, 3, 0, 16, 4, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1}}));
  // A type the GPU lacks returns false yet still changes the state, to 184, points. A value
  // outside the enumeration, such as 7 below, also returns false but leaves the field as it was.
  EXPECT_FALSE(s.SetPrimitiveType(ZQGL::PT_SPRITE));
  EXPECT_EQ(s.mPrimitiveType, 184);
  EXPECT_TRUE(s.SetPrimitiveType(ZQGL::PT_QUADLIST));
  EXPECT_FALSE(s.SetPrimitiveType(static_cast<ZQGL::PrimitiveType>(7)));
  EXPECT_EQ(s.mPrimitiveType, 128);
  EXPECT_FALSE(s.SetDepthTestMethod(static_cast<ZQGL::DepthTestMethod>(8)));
  EXPECT_FALSE(s.SetAlphaTestMethod(static_cast<ZQGL::AlphaTestMethod>(-1)));
  EXPECT_FALSE(s.SetAlphaBlendMode(static_cast<ZQGL::AlphaBlendMode>(7)));
  EXPECT_FALSE(s.SetTransparencyMethod(static_cast<ZQGL::TransparencyMethod>(3)));
  // The setter keeps all nine bits; the reduction to eight happens when the state is sent to the
  // GPU.
  EXPECT_TRUE(s.SetAlphaCompareValue(0x1FF));
  // The state has no field for shading, so the call is refused, and the word comparison below
  // confirms that nothing moved.
  EXPECT_FALSE(s.SetShading(ZQGL::S_GOURAUD));
  ZQGL::PrimitiveType type;
  int32_t compare;
  ASSERT_TRUE(s.GetPrimitiveType(type) && s.GetAlphaCompareValue(compare));
  EXPECT_EQ(type, ZQGL::PT_QUADLIST);
  EXPECT_EQ(compare, 0x1FF);
  // Only the primitive type and the compare value differ from the defaults, so none of the refused
  // calls above left a trace.
  EXPECT_EQ((Words{{128, 3, 0, 0x1FF, 4, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1}}), WordsOf(s));
  s.SetZWritesEnable(false);
  // The field has three settings: 1 forces depth writes on, 2 forces them off, and 0, the default,
  // follows the render context. That is why switching off does not store 0.
  EXPECT_EQ(s.mZWrites, 2);
  s.SetZWritesEnable(true);
  EXPECT_EQ(s.mZWrites, 1);
}

// ---- Applying states to the GPU ----------------------------------------------------

uint32_t Field(uint32_t word, int shift, int bits) { return (word >> shift) & ((1u << bits) - 1); }
// Reads the decoded register, which lags behind the GX calls until the FIFO has been drained. Call
// it after GXDrawDone.
uint32_t Bp(uint32_t reg) { return kestrel::gx::Registers().bp[reg]; }

struct Blend {
  uint32_t mode, source, destination, logic;
  bool operator==(const Blend&) const = default;
};
struct AlphaCompare {
  uint32_t comp0, ref0, op, comp1, ref1;
  bool operator==(const AlphaCompare&) const = default;
};
struct DepthMode {
  uint32_t enable, function, update;
  bool operator==(const DepthMode&) const = default;
};

// The pixel-side registers Use and SetRenderContextStates program.
struct SentState {
  // These four are compared as whole register values; the packed registers are split into the
  // structures below.
  uint32_t cull, zCompBefore, colourUpdate, alphaUpdate;
  DepthMode depth;
  Blend blend;
  AlphaCompare alpha;
};

// Drains the FIFO and then unpacks the registers. In the alpha compare word the first comparison
// sits in bits 0 to 2, its reference in bits 3 to 10, the operator in 11 and 12, and the second
// pair starts at bits 13 and 16.
SentState ReadSent() {
  GXDrawDone();  // flushes and waits until the command processor is idle
  using namespace kestrel::gx;
  const uint32_t z = Bp(kBPZMode), b = Bp(kBPBlendMode), a = Bp(kBPAlphaCompare);
  return SentState{Bp(kBPCullMode), Bp(kBPZCompLoc), Bp(kBPColorUpdate), Bp(kBPAlphaUpdate),
                   DepthMode{Field(z, 0, 1), Field(z, 1, 3), Field(z, 4, 1)},
                   Blend{Field(b, 0, 2), Field(b, 2, 3), Field(b, 5, 3), Field(b, 8, 4)},
                   AlphaCompare{Field(a, 0, 3), Field(a, 3, 8), Field(a, 11, 2), Field(a, 13, 3), Field(a, 16, 8)}};
}

// Values no state sends, written straight to the GPU: a register that still holds
// its marker after Use was not sent.
constexpr Blend kBlendMarker{GX_BM_LOGIC, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, 9};
constexpr AlphaCompare kAlphaMarker{GX_EQUAL, 77, GX_AOP_XOR, GX_LESS, 5};
// Goes past the library, straight to GX, so the library's record of the last applied state is
// unchanged and Use still believes its own values are on the GPU. The depth and cull values also
// differ from what the tests expect, so seeing the expected ones proves they were sent.
void WriteMarkers() {
  GXSetBlendMode(static_cast<GXBlendMode>(kBlendMarker.mode), static_cast<GXBlendFactor>(kBlendMarker.source),
                 static_cast<GXBlendFactor>(kBlendMarker.destination), static_cast<GXLogicOp>(kBlendMarker.logic));
  GXSetAlphaCompare(static_cast<GXCompare>(kAlphaMarker.comp0), kAlphaMarker.ref0, GX_AOP_XOR,
                    static_cast<GXCompare>(kAlphaMarker.comp1), kAlphaMarker.ref1);
  GXSetZCompLoc(true);
  GXSetCullMode(GX_CULL_FRONT);
  GXSetZMode(false, GX_NEVER, false);
  GXSetAlphaUpdate(true);
  GXSetColorUpdate(true);
}

class GeoPrimStateGpuTest : public testing::Test {
 protected:
  static constexpr uint32_t kFifoSize = 64 * 1024;

  void SetUp() override {
    // The ring stays allocated for the whole run: the command processor keeps it.
    static void* fifo = [] {
      VOP_startmemory();
      return VOP_allocalign("GeoPrimStateTest FIFO", kFifoSize, 32, 0x400);
    }();
    ASSERT_NE(fifo, nullptr);
    // Runs before each test, while the ring it is given is allocated once.
    ASSERT_NE(GXInit(fifo, kFifoSize), nullptr);
    ResetLibraryState();
  }
  void TearDown() override {
    // Drains the commands of the finished test before the shared library state is reset.
    GXDrawDone();
    ResetLibraryState();
  }
  // These are statics that outlive a test. Clearing gStateInitialized makes the next Use send
  // everything, since a state applied by an earlier test says nothing about the GPU after a new
  // GXInit. The override value -1 means that there is none.
  static void ResetLibraryState() {
    GeoPrimStateExtension::gStateInitialized = false;
    GeoPrimStateExtension::gZWritesEnable = true;
    GeoPrimStateExtension::gColourWritesEnable = true;
    GeoPrimStateExtension::gCoPlanarZModeEnabled = false;
    GeoPrimStateExtension::gVertexFormat = 0;
    GeoPrimStateExtension::gVertexDataType = 0;
    ZQGL::RenderContextExtensionBase::gOverrideAlphaWrites = -1;
  }
};

// Builds a state from a change function, which lets a table row describe both the earlier and the
// tested state without storing objects.
GeoPrimState Make(void (*change)(GeoPrimState&)) {
  GeoPrimState s;
  change(s);
  return s;
}
void Opaque(GeoPrimState&) {}
// Blending needs two settings: the mode picks the factors, and TM_ALPHA lets them take effect.
// With the mode alone the state stays opaque.
void AddAlpha(GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_ADD), s.SetTransparencyMethod(ZQGL::TM_ALPHA); }
void BlendAlpha(GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_BLEND), s.SetTransparencyMethod(ZQGL::TM_ALPHA); }
void CustomAlpha(GeoPrimState& s) {
  s.SetBlendMode(GX_BM_LOGIC, GX_BL_DSTALPHA, GX_BL_INVSRCCLR, 6), s.SetTransparencyMethod(ZQGL::TM_ALPHA);
}

struct UseCase {
  const char* what;
  // The state applied first. What the tested state sends depends on the difference from this one.
  void (*before)(GeoPrimState&);
  void (*state)(GeoPrimState&);
  Blend blend;          // kBlendMarker: not sent
  AlphaCompare alpha;   // kAlphaMarker: not sent
  bool result;
};

// Both comparisons pass at any alpha, so with the test disabled no pixel is rejected whatever the
// references are.
constexpr AlphaCompare kAlphaOff{GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0};

// A state is compared with the last one applied, field group by field group: blending and alpha
// test are sent on a difference, cull and depth modes each time. Custom blending is the exception,
// as it goes out again even after an equal custom state.
TEST_F(GeoPrimStateGpuTest, UseSendsWhatDiffersFromTheLastAppliedState) {
  // Blend words are mode, source, destination and logic operation, so add is {1, 4, 1, 3}: blend,
  // source alpha, one, copy. The opaque state before it may already hold the same mode, yet the
  // factors must be sent because it never applied them. An alpha reference of 0x1AB arrives as
  // 0xAB, its low eight bits. The second comparison, NEVER joined by OR, leaves the decision to
  // the first.
  const UseCase cases[] = {
      {"add after opaque", Opaque, AddAlpha, {1, 4, 1, 3}, kAlphaMarker, true},
      {"alpha after opaque of the same mode", [](GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_ADD); }, AddAlpha,
       {1, 4, 1, 3}, kAlphaMarker, true},
      {"opaque after alpha", BlendAlpha, Opaque, {0, 1, 0, 3}, kAlphaMarker, true},
      {"off", Opaque, [](GeoPrimState& s) { s.SetTransparencyMethod(ZQGL::TM_ALPHA); }, {0, 1, 0, 3}, kAlphaMarker, true},
      {"blend", Opaque, BlendAlpha, {1, 4, 5, 3}, kAlphaMarker, true},
      {"attenuate", Opaque, [](GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_ATTENUATE), s.SetTransparencyMethod(ZQGL::TM_ALPHA); },
       {1, 4, 0, 3}, kAlphaMarker, true},
      {"modulate", Opaque, [](GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_MODULATE), s.SetTransparencyMethod(ZQGL::TM_ALPHA); },
       {1, 2, 0, 3}, kAlphaMarker, true},
      {"subtract", Opaque, [](GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_SUBTRACT), s.SetTransparencyMethod(ZQGL::TM_ALPHA); },
       {3, 1, 1, 3}, kAlphaMarker, true},
      {"custom", Opaque, CustomAlpha, {2, 6, 3, 6}, kAlphaMarker, true},
      {"mode change while alpha", AddAlpha, BlendAlpha, {1, 4, 5, 3}, kAlphaMarker, true},
      {"same alpha state", AddAlpha, AddAlpha, kBlendMarker, kAlphaMarker, true},
      {"custom again", CustomAlpha, CustomAlpha, {2, 6, 3, 6}, kAlphaMarker, true},
      {"opaque never blends", Opaque, [](GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_ADD); }, kBlendMarker, kAlphaMarker, true},
      {"chroma key", Opaque, [](GeoPrimState& s) { s.SetAlphaBlendMode(ZQGL::ABM_BLEND), s.SetTransparencyMethod(ZQGL::TM_CHROMAKEY); },
       kBlendMarker, kAlphaMarker, false},
      {"chroma key again", [](GeoPrimState& s) { s.SetTransparencyMethod(ZQGL::TM_CHROMAKEY); },
       [](GeoPrimState& s) { s.SetTransparencyMethod(ZQGL::TM_CHROMAKEY); }, kBlendMarker, kAlphaMarker, true},
      {"alpha reference", Opaque, [](GeoPrimState& s) { s.SetAlphaCompareValue(0x1AB); }, kBlendMarker,
       {GX_GREATER, 0xAB, GX_AOP_OR, GX_NEVER, 0}, true},
      {"alpha method", Opaque, [](GeoPrimState& s) { s.SetAlphaTestMethod(ZQGL::ATM_LESS); }, kBlendMarker,
       {GX_LESS, 16, GX_AOP_OR, GX_NEVER, 0}, true},
      {"alpha test off", Opaque, [](GeoPrimState& s) { s.SetAlphaTestEnable(false); }, kBlendMarker, kAlphaOff, true},
      {"alpha test on", [](GeoPrimState& s) { s.SetAlphaTestEnable(false); }, Opaque, kBlendMarker,
       {GX_GREATER, 16, GX_AOP_OR, GX_NEVER, 0}, true},
      {"disabled test, new reference", [](GeoPrimState& s) { s.SetAlphaTestEnable(false); },
       [](GeoPrimState& s) { s.SetAlphaTestEnable(false), s.SetAlphaCompareValue(99); }, kBlendMarker, kAlphaMarker, true},
  };
  for (const UseCase& c : cases) {
    GeoPrimStateExtension::gStateInitialized = false;
    // The order matters: with the flag cleared the earlier state is sent in full, then the markers
    // cover it, and then the tested state overwrites just what it sends.
    Make(c.before).Use();
    WriteMarkers();
    const GeoPrimState state = Make(c.state);
    // The result is false when a change to chroma key is asked for. Using a chroma-key state a
    // second time returns true, because the transparency method no longer differs and is not
    // looked at again.
    EXPECT_EQ(state.Use(), c.result) << c.what;
    const SentState sent = ReadSent();
    EXPECT_EQ(sent.blend, c.blend) << c.what;
    // The depth compare position travels with the blend mode. Its marker is 1 and Use sends 0,
    // which puts the depth test after texturing.
    EXPECT_EQ(sent.zCompBefore, c.blend == kBlendMarker ? 1u : 0u) << c.what;
    EXPECT_EQ(sent.alpha, c.alpha) << c.what;
    // Cull and depth modes go out on every Use.
    EXPECT_EQ(sent.cull, static_cast<uint32_t>(GX_CULL_NONE)) << c.what;
    EXPECT_EQ(sent.depth, (DepthMode{1, GX_LEQUAL, 1})) << c.what;
  }
}

struct DepthCase {
  ZQGL::DepthTestMethod method;
  int32_t zWrites;          // the state's override
  // Decides only when the override is 0.
  bool contextWrites;       // the render context's setting
  DepthMode sent;
};

TEST_F(GeoPrimStateGpuTest, DepthWritesFollowTheStateOverrideOrTheRenderContext) {
  // With override 0 the update bit copies the context: true gives 1, false gives 0. Override 1
  // writes depth although the context says no, and override 2 stops it although the context says
  // yes. The test itself stays enabled in each row, even for DTM_NEVER.
  const DepthCase cases[] = {
      {ZQGL::DTM_LEQUAL, 0, true, {1, GX_LEQUAL, 1}},  {ZQGL::DTM_LEQUAL, 0, false, {1, GX_LEQUAL, 0}},
      {ZQGL::DTM_ALWAYS, 1, false, {1, GX_ALWAYS, 1}}, {ZQGL::DTM_GREATER, 2, true, {1, GX_GREATER, 0}},
      {ZQGL::DTM_NEVER, 0, true, {1, GX_NEVER, 1}},
  };
  for (const DepthCase& c : cases) {
    GeoPrimState s;
    s.SetDepthTestMethod(c.method);
    s.mZWrites = c.zWrites;
    s.SetCullEnable(true);
    s.mCullDirection = 1;  // neither reaches the GPU
    GeoPrimStateExtension::gZWritesEnable = c.contextWrites;
    // Culling is first set to back faces directly, so that finding NONE afterwards shows that Use
    // sent it in spite of the state's own cull fields.
    GXSetCullMode(GX_CULL_BACK);
    s.Use();
    const SentState sent = ReadSent();
    EXPECT_EQ(sent.depth, c.sent) << c.method << "/" << c.zWrites;
    EXPECT_EQ(sent.cull, static_cast<uint32_t>(GX_CULL_NONE));
  }
}

TEST_F(GeoPrimStateGpuTest, FirstUseAfterAResetSendsEverything) {
  const GeoPrimState state = Make(AddAlpha);
  state.Use();
  WriteMarkers();
  // The default state has alpha writes on, so the register is turned off here to make the resend
  // visible.
  GXSetAlphaUpdate(false);
  // Without this line the second Use of an equal state would send neither blending nor alpha test,
  // and the markers would remain.
  GeoPrimStateExtension::gStateInitialized = false;
  state.Use();
  const SentState sent = ReadSent();
  EXPECT_EQ(sent.blend, (Blend{1, 4, 1, 3}));
  EXPECT_EQ(sent.zCompBefore, 0u);
  EXPECT_EQ(sent.alpha, (AlphaCompare{GX_GREATER, 16, GX_AOP_OR, GX_NEVER, 0}));
  EXPECT_EQ(sent.alphaUpdate, 1u);
  // Use sets the flag itself, which is what turns later calls into difference checks.
  EXPECT_TRUE(GeoPrimStateExtension::gStateInitialized);
}

TEST_F(GeoPrimStateGpuTest, AlphaWritesAreSentOnlyWithoutARenderContextOverride) {
  GeoPrimState writesOff;
  writesOff.mAlphaWrites = 0;
  const struct {
    int overrideWrites;  // the render context's, -1 for none
    // With no override the state's 0 is sent. With an override of either value the register keeps
    // the 1 written just before, even for override 0: Use leaves alpha writes alone and doesn't
    // send the override itself.
    uint32_t sent;
  } cases[] = {{-1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : cases) {
    GeoPrimStateExtension::gStateInitialized = false;
    // Applies a state with alpha writes on first, so that writesOff differs from it and has a
    // reason to send the setting.
    GeoPrimState().Use();
    GXSetAlphaUpdate(true);
    ZQGL::RenderContextExtensionBase::gOverrideAlphaWrites = c.overrideWrites;
    writesOff.Use();
    EXPECT_EQ(ReadSent().alphaUpdate, c.sent);
    // Cleared inside the loop because the first Use of the next round has to run without an
    // override.
    ZQGL::RenderContextExtensionBase::gOverrideAlphaWrites = -1;
  }
}

// The render context can change its write settings between two Use calls. The depth function must
// then come from the last applied state, GREATER here, since sending a new update bit rewrites the
// whole depth register.
TEST_F(GeoPrimStateGpuTest, RenderContextStatesResendDepthAndColourWritesOfTheLastState) {
  GeoPrimState s;
  s.SetDepthTestMethod(ZQGL::DTM_GREATER);
  s.Use();
  WriteMarkers();
  GeoPrimStateExtension::gZWritesEnable = false;
  GeoPrimStateExtension::gColourWritesEnable = false;
  GeoPrimStateExtension::SetRenderContextStates();
  SentState sent = ReadSent();
  EXPECT_EQ(sent.depth, (DepthMode{1, GX_GREATER, 0}));
  EXPECT_EQ(sent.colourUpdate, 0u);
  EXPECT_EQ(sent.cull, static_cast<uint32_t>(GX_CULL_NONE));
  // Blending doesn't depend on the render context, so the marker has to survive the call.
  EXPECT_EQ(sent.blend, kBlendMarker);
  // Turning both back on is checked as well, so a call that could only switch writes off would
  // fail.
  GeoPrimStateExtension::gZWritesEnable = true;
  GeoPrimStateExtension::gColourWritesEnable = true;
  GeoPrimStateExtension::SetRenderContextStates();
  sent = ReadSent();
  EXPECT_EQ(sent.depth, (DepthMode{1, GX_GREATER, 1}));
  EXPECT_EQ(sent.colourUpdate, 1u);
}

TEST_F(GeoPrimStateGpuTest, UnknownBlendModeUnderAlphaSendsNoBlending) {
  GeoPrimState s = Make(AddAlpha);
  // The setter refuses 9, so the field is written directly. Use must fall back to the words of the
  // off mode; leaving the register alone would keep the marker's logic operation active.
  s.mAlphaBlendMode = 9;  // a field written directly, outside the enumeration
  WriteMarkers();
  s.Use();
  EXPECT_EQ(ReadSent().blend, (Blend{0, 1, 0, 3}));
}

// ---- Vertex format and coplanar mode ----------------------------------------------

uint32_t Mode(uint32_t attribute) { return kestrel::gx::Registers().Mode(attribute); }

struct VertexCase {
  uint32_t format;
  int32_t type;
  // 0 is absent, 1 direct, 2 an 8-bit index and 3 a 16-bit index.
  uint32_t modes[GX_VA_MAX_ATTR];  // expected descriptor of every attribute
};

TEST_F(GeoPrimStateGpuTest, CurrentVertexSetsEveryAttributeOfTheWord) {
  // Up to bit 10 the bit number is the attribute number: 0x200 is bit 9, position. Bit 11 sets no
  // descriptor of its own in the third case, and from bit 12 on the attribute is one lower, so
  // 0x4000, bit 14, is attribute 13, the first texture coordinate. Matrix indices, attributes 0
  // and 8 in the second case, stay direct even when the data type is a 16-bit index.
  const VertexCase cases[] = {
      {0x4200, GX_DIRECT, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {0x1u | 0x100u | 0x200u | 0x400u | 0x1000u | (1u << 21), GX_INDEX16,
       {1, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
      {0x2000u | 0x8000u | 0x800u, GX_INDEX8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0}},
  };
  for (const VertexCase& c : cases) {
    // Leaves a descriptor behind that the library doesn't know about; the first case expects it to
    // be gone, so a new pair has to clear before it sets.
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);  // cleared by any new pair
    GeoPrimStateExtension::SetCurrentVertex(c.format, c.type);
    GXDrawDone();
    for (uint32_t a = 0; a < GX_VA_MAX_ATTR; ++a) EXPECT_EQ(Mode(a), c.modes[a]) << c.format << " attribute " << a;
    uint32_t format = 0;
    int32_t type = 0;
    GeoPrimStateExtension::GetCurrentVertex(format, type);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(GeoPrimStateGpuTest, CurrentVertexSendsNothingForTheSamePairOrTypeMinusOne) {
  GeoPrimStateExtension::SetCurrentVertex(0x4200, GX_DIRECT);
  // Clears the descriptors behind the library's back. If either following call sent anything,
  // position would be non-zero again, because both 0x4200 and 0x600 contain it.
  GXClearVtxDesc();
  GeoPrimStateExtension::SetCurrentVertex(0x4200, GX_DIRECT);
  GeoPrimStateExtension::SetCurrentVertex(0x600, -1);
  GXDrawDone();
  EXPECT_EQ(Mode(GX_VA_POS), 0u);
  EXPECT_EQ(Mode(GX_VA_NRM), 0u);
  // Type -1 is still recorded with its format although nothing reaches the GPU, so a later call is
  // compared with this pair and not with the one sent last.
  EXPECT_EQ(GeoPrimStateExtension::gVertexFormat, 0x600u);
  EXPECT_EQ(GeoPrimStateExtension::gVertexDataType, -1);
}

TEST_F(GeoPrimStateGpuTest, StateTextsSetTheLibraryVertexFormatAndAttributeFormats) {
  // 16896 is 0x4200, position and the first texture coordinate, and 3 is the 16-bit index type.
  // The last property has one value where two are needed and must leave the pair before it in
  // force.
  Built b = Build("GCEXTOBJ_SetCurrentVertex=16896,3;"
                  "GCEXTOBJ_SetAttributeFormat=2,ZQGL::GCA_VA_POS,ZQGL::GCCC_POS_XYZ,ZQGL::GCCT_S16;"
                  "GCEXTOBJ_SetCurrentVertex=1");
  ASSERT_NE(b.state, nullptr);
  // These properties act on the library and the GPU while the text is being parsed. The state
  // object they come with keeps its defaults.
  EXPECT_EQ(WordsOf(*b.state), WordsOf(GeoPrimState()));
  RuntimeAllocGeoPrimStateDestructor(b.state, 0);
  GXDrawDone();
  EXPECT_EQ(GeoPrimStateExtension::gVertexFormat, 0x4200u);
  EXPECT_EQ(GeoPrimStateExtension::gVertexDataType, 3);
  EXPECT_EQ(Mode(GX_VA_POS), 3u);
  EXPECT_EQ(Mode(GX_VA_TEX0), 3u);
  // Count XYZ, type S16, and the format index taken as the fraction-bit count.
  EXPECT_EQ(kestrel::gx::Registers().cp[kestrel::gx::CPVatRegister(2, GX_VA_POS)], 1u | 3u << 4 | 2u << 8);
}

TEST_F(GeoPrimStateGpuTest, CoPlanarModeLeavesVertexSetUpAndCullModeAsTheyWere) {
  // Position, first colour and first texture coordinate, together 0x5200. The priming triangle
  // needs a vertex layout of its own, so these descriptors have to be restored after it.
  GeoPrimStateExtension::SetCurrentVertex(0x4200 | 0x1000, GX_INDEX16);
  // Culling is set straight through GX, so the library must find the current mode on the GX side
  // to put it back after the priming triangle.
  GXSetCullMode(GX_CULL_BACK);
  const float points[9] = {10, 10, 0.5f, 100, 10, 0.5f, 100, 100, 0.5f};
  GeoPrimStateExtension::EnableCoPlanarZMode(points);
  GXDrawDone();
  EXPECT_EQ(Bp(kestrel::gx::kBPCoPlanar), 1u);
  EXPECT_TRUE(GeoPrimStateExtension::gCoPlanarZModeEnabled);
  EXPECT_EQ(Bp(kestrel::gx::kBPCullMode), static_cast<uint32_t>(GX_CULL_BACK));
  EXPECT_EQ(Mode(GX_VA_POS), 3u);
  EXPECT_EQ(Mode(GX_VA_CLR0), 3u);
  EXPECT_EQ(Mode(GX_VA_TEX0), 3u);
  EXPECT_EQ(GeoPrimStateExtension::gVertexFormat, 0x5200u);
  EXPECT_EQ(GeoPrimStateExtension::gVertexDataType, GX_INDEX16);
  // Format 5 holds the priming triangle's three float coordinates.
  EXPECT_EQ(kestrel::gx::Registers().cp[kestrel::gx::CPVatRegister(5, GX_VA_POS)], 1u | 4u << 4);

  // Enabling twice and disabling once must switch the mode off: it is a flag and not a nesting
  // count.
  GeoPrimStateExtension::EnableCoPlanarZMode(points);  // again while on
  GeoPrimStateExtension::DisableCoPlanarZMode();
  GXDrawDone();
  EXPECT_EQ(Bp(kestrel::gx::kBPCoPlanar), 0u);
  EXPECT_FALSE(GeoPrimStateExtension::gCoPlanarZModeEnabled);
}

// The priming triangle is culled, but the GPU reads the texture maps the TEV stages name
// as it takes it: after a textured draw its one stage names no map, and the render
// method's own stages are sent again at its next SetHardware.
TEST_F(GeoPrimStateGpuTest, CoPlanarPrimingNamesNoTextureAndTheMethodsStagesComeBack) {
  namespace order = kestrel::gx::tev_order;
  const uint32_t stage0 = kestrel::gx::kBPTevStage0 + kestrel::gx::kTevOrder;
  // Sets up two active stages, the first one with a texture, as a textured draw would leave them.
  // The priming triangle then has to bring the GPU down to one stage without a map.
  TevStage textured;
  textured.SetTextureMapAndUVs(GX_TEXMAP0, GX_TEXCOORD0);
  textured.Use(0);
  TevStage::SetNumActiveStages(2);
  TevStage::SetHardware();
  const float points[9] = {10, 10, 0.5f, 100, 10, 0.5f, 100, 100, 0.5f};
  GeoPrimStateExtension::EnableCoPlanarZMode(points);
  GXDrawDone();
  EXPECT_EQ(order::kTextureEnabled.Get(Bp(stage0)), 0u);
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 1u);
  // Nothing in the stages has been changed since the first SetHardware, so this call sends them
  // again only if the priming has marked what the GPU holds as outdated. Without that, the next
  // textured draw would run with the priming stage.
  TevStage::SetHardware();
  GXDrawDone();
  EXPECT_EQ(order::kTextureEnabled.Get(Bp(stage0)), 1u);
  EXPECT_EQ(order::kTexMap.Get(Bp(stage0)), static_cast<uint32_t>(GX_TEXMAP0));
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 2u);
  GeoPrimStateExtension::DisableCoPlanarZMode();
  // The TEV stages are static too and ResetLibraryState doesn't cover them, so the test restores
  // them itself.
  TevStage::SetNumActiveStages(1);
  TevStage::ResetToDefault();
}

}  // namespace

}  // namespace geo_prim_state_test
