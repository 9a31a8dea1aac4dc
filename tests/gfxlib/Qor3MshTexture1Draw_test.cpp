// Whole draws of the single-texture mesh methods through their render entries: the
// GPU state at the moment each primitive reaches the GPU (konst colours, blending,
// alpha test, stages, generators, texture matrix), the primitive's state and the
// hardware fog afterwards, the irradiance colours, dispatch, and one picture.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "MethodDrawFrame.h"
#include "core/BigEndian.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"

// This file's names stay its own when test files are compiled together.
namespace qor3_msh_texture1_draw_test {

namespace {

using namespace ZQGLInternal;
using kestrel::gx::RegisterState;

using gfxtest::DrawRecorder;
using gfxtest::Field;
using gfxtest::KonstAlpha;
using gfxtest::StageBp;
using gfxtest::StageCount;

// Options of one test primitive.
struct MeshOptions {
  // Picks the block that draws: Texture1 draws for 0, 3 and 4, AnimUV for 3 and 4. Block 4 is the
  // lit one, which takes its colours from the normals and irradiance below.
  int16_t computationIndex = 3;
  float fadeAlpha = 1.0f;
  // Sent as a float in the render flags. The fraction does not matter: the 14.5 case is expected
  // to act as mode 14.
  float combineMode = 1.0f;
  float fogFlag = 0.0f;
  // The fog stage needs both this and fogFlag. With either at 0, a block 4 draw keeps two stages
  // and one generator; with both at 1 it has three stages and two generators.
  float fogEnable = 0.0f;
  uint32_t fixedAlphaWord0 = 0;
  // Only the low byte reaches the konst: 0x1C8 arrives as 0xC8.
  uint32_t fixedAlpha = 255;
  float textureShiftU = 0.0f;       // MatAnim0 element (3, 0)
  float offsetX = 100.0f, offsetY = 100.0f;
  // Signed bytes in which 64 stands for 1.0, so a normal x of 64 adds the whole x row to the
  // constant row.
  int8_t normal[3] = {0, 0, 0};     // every vertex
  float irradiance[3] = {1.0f, 1.0f, 1.0f};  // constant row
  float irradianceX[3] = {0, 0, 0};          // x row
};

// Each test builds primitives with Mesh, renders them inside Frame and then reads one register
// snapshot per draw from recorder.Take. Loops call Take once per case, so that the draws of one
// case are not counted in the next.
class Qor3MshTexture1DrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // A 64 x 64 quad of four vertices, white, texture coordinates 0..1.
  ZQGL::GeoPrim* Mesh(ZQGL::RenderMethod& method, const MeshOptions& o) {
    auto* primitive = reinterpret_cast<ZQGL::GeoPrim*>(Alloc(ZQGL::GeoPrim::SizeFor(kTexture1FieldCount)));
    primitive->renderMethod = &method;
    // Keeps the pointer and makes no copy, so a buffer can still be filled or patched after its
    // field is set, and it must outlive the frames that draw it. The count is in elements, not
    // bytes: four positions of 6 bytes each count as 4.
    auto set = [&](int field, uint8_t* data, uint32_t count) {
      primitive->fields[field].data = data;
      primitive->fields[field].count = count;
    };
    constexpr uint32_t kVertices = 4;
    set(kTexture1Parameters, Floats({0, 0, 0, 0}), 1);
    // The counts are integers, so they are stored as big-endian words over the zeros that Floats
    // wrote. Passing 4 to Floats would leave the bit pattern of 4.0f there instead.
    kestrel::StoreBE32(primitive->fields[kTexture1Parameters].data.get(), kVertices);
    kestrel::StoreBE32(primitive->fields[kTexture1Parameters].data.get() + 4, kVertices);
    set(kTexture1MVMatrix, Matrix(), 1);
    set(kTexture1ModelMatrix, Matrix(), 1);
    // Ten rows of four floats, 16 bytes each. The constant row is row 0 and the x row is row 7, at
    // byte 112.
    uint8_t* irradiance = Alloc(160);
    for (int c = 0; c < 3; ++c) {
      kestrel::StoreBEFloat(irradiance + 4 * c, o.irradiance[c]);
      kestrel::StoreBEFloat(irradiance + 16 * 7 + 4 * c, o.irradianceX[c]);
    }
    set(kTexture1IrradBlock, irradiance, 1);
    set(kTexture1GlobalColorScale, Floats({1, 1, 1, o.fadeAlpha}), 1);
    uint8_t* positions = Alloc(6 * kVertices);
    uint8_t* uv = Alloc(4 * kVertices);
    const uint16_t corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (uint32_t v = 0; v < kVertices; ++v) {
      // Positions carry 8 fractional bits: 64 * 256 = 16384, which still fits a signed 16-bit
      // value. A corner of 128 or more would not.
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * 256));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * 256));
      // Texture coordinates carry 10 fractional bits, so the same corner gives 64 * 16 = 1024,
      // which is 1.0.
      kestrel::StoreBE16(uv + 4 * v, static_cast<uint16_t>(corners[v][0] * 16));
      kestrel::StoreBE16(uv + 4 * v + 2, static_cast<uint16_t>(corners[v][1] * 16));
    }
    set(kTexture1Coordinates, positions, kVertices);
    uint8_t* colours = Alloc(4 * kVertices);
    std::memset(colours, 0xFF, 4 * kVertices);
    set(kTexture1VtxColours, colours, kVertices);
    set(kTexture1UV, uv, kVertices);
    uint8_t* normals = Alloc(3 * kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) std::memcpy(normals + 3 * v, o.normal, 3);
    set(kTexture1DirectNormals, normals, kVertices);
    // A real GeoPrimState is constructed in the buffer because the methods change it while drawing
    // and the tests read it back through State.
    auto* state = ::new (Alloc(sizeof(ZQGL::GeoPrimState))) ZQGL::GeoPrimState;
    state->SetPrimitiveType(ZQGL::PT_QUADLIST);
    set(kTexture1State, reinterpret_cast<uint8_t*>(state), 1);
    set(kTexture1Texture, reinterpret_cast<uint8_t*>(new (Alloc(sizeof(ZQGL::TAR))) ZQGL::TAR(texture)), 1);
    set(kTexture1Offset, Floats({o.offsetX, o.offsetY, 0, 0}), 1);
    set(kTexture1RenderFlags, Floats({o.fogFlag, o.combineMode, 0, 0}), 1);
    uint8_t* fixed = Alloc(16);
    // Both words are integers and are stored as such, unlike the float blocks around them.
    kestrel::StoreBE32(fixed, o.fixedAlphaWord0);
    kestrel::StoreBE32(fixed + 4, o.fixedAlpha);
    set(kTexture1FixedAlphaBlend, fixed, 1);
    set(kTexture1FogTexture, reinterpret_cast<uint8_t*>(new (Alloc(sizeof(ZQGL::TAR))) ZQGL::TAR(texture)), 1);
    set(kTexture1FogParams, Floats({0.001f, 0.0f, 0.5f, o.fogEnable}), 1);
    uint8_t* index = Alloc(4);
    // The index is a 16-bit value in the first two bytes of the block.
    kestrel::StoreBE16(index, static_cast<uint16_t>(o.computationIndex));
    set(kTexture1ComputationIndex, index, 1);
    set(kTexture1MatAnim0, Matrix(o.textureShiftU), 1);
    return primitive;
  }
  // The cast holds only for primitives made by Mesh, which constructs a GeoPrimState behind this
  // field.
  static ZQGL::GeoPrimState& State(ZQGL::GeoPrim* primitive) {
    return *reinterpret_cast<ZQGL::GeoPrimState*>(primitive->fields[kTexture1State].data.get());
  }
};

MeshOptions Options(int16_t index, float alpha, float mode) {
  MeshOptions o;
  o.computationIndex = index;
  o.fadeAlpha = alpha;
  o.combineMode = mode;
  return o;
}
// Works on its own copy of the options, so calls can be nested, as in Fixed(Options(...), alpha).
// The commas run the assignments in order and the last operand, o, is what is returned.
MeshOptions Fixed(MeshOptions o, uint32_t alpha) { return o.fixedAlphaWord0 = 1, o.fixedAlpha = alpha, o; }
// Flag and enable are separate arguments so that a case can set one without the other.
MeshOptions Fog(MeshOptions o, float flag, float enable) { return o.fogFlag = flag, o.fogEnable = enable, o; }

// Konsts are claimed in order, the fixed alpha before the fade: with both, konst 0 is 0xC8 and
// konst 1 is 127. A fade of 0.5 gives 0.5 * 255 = 127.5, cut to 127. After the draw the blend mode
// and transparency are back to off and opaque, but the alpha compare value stays as the draw left
// it.
TEST_F(Qor3MshTexture1DrawTest, FadeAndFixedAlphaClaimKonstsAndOnlyFadingDrawsSwitchAndRestoreTheState) {
  struct Case {
    const char* what;
    MeshOptions options;
    uint32_t stages;
    int konst0, konst1;    // -1: not checked
    bool blending;         // the GPU blends src alpha / inverse src alpha for the draw
    uint32_t gpuReference; // alpha compare reference at the draw
    // Differs from gpuReference for fading draws: the GPU compares against 0 while the primitive's
    // state ends up holding 16.
    int32_t compareAfter;  // in the primitive's state after the draw
  } cases[] = {
      {"opaque block 3", Options(3, 1.0f, 1), 1, -1, -1, false, 0, 0},
      {"block 3 fading, mode 0", Options(3, 0.5f, 0), 2, 127, -1, true, 0, 16},
      {"block 3 fading, mode 1", Options(3, 0.5f, 1), 2, 127, -1, false, 0, 16},
      {"block 4 fixed alpha and fading", Fixed(Options(4, 0.5f, 1), 0x1C8), 3, 0xC8, 127, false, 0, 16},
      {"block 0 keeps only opaque texels", Options(0, 1.0f, 1), 2, -1, -1, false, 254, 254},
      {"block 0 fading", Options(0, 0.5f, 1), 2, 127, -1, false, 0, 16},
  };
  for (const Case& c : cases) {
    // Every case needs a new primitive, since a draw leaves its compare value (16 or 254) in the
    // state.
    ZQGL::GeoPrim* primitive = Mesh(rm_Qor3_Msh_Texture1, c.options);
    Frame([&] { RenderQor3_Msh_Texture1(primitive); });
    const auto drawn = recorder.Take();
    // Fatal, because drawn[0] is read next and would be out of range if nothing had been drawn.
    ASSERT_EQ(drawn.size(), 1u) << c.what;
    const RegisterState& s = *drawn[0];
    EXPECT_EQ(StageCount(s), c.stages) << c.what;
    if (c.konst0 >= 0) {
      EXPECT_EQ(KonstAlpha(s, 0), static_cast<uint32_t>(c.konst0)) << c.what;
    }
    if (c.konst1 >= 0) {
      EXPECT_EQ(KonstAlpha(s, 1), static_cast<uint32_t>(c.konst1)) << c.what;
    }
    const uint32_t blend = s.bp[kestrel::gx::kBPBlendMode];
    // The three fields are tested as one condition, so false means any other blend setting, not
    // just blending switched off. Of the fading cases only mode 0 expects this pair of factors.
    EXPECT_EQ(Field(blend, 0, 2) == GX_BM_BLEND && Field(blend, 2, 3) == GX_BL_SRCALPHA &&
                  Field(blend, 5, 3) == GX_BL_INVSRCALPHA,
              c.blending)
        << c.what;
    const uint32_t compare = s.bp[kestrel::gx::kBPAlphaCompare];
    // The comparison is strictly greater. A reference of 254 therefore passes only alpha 255, and
    // a reference of 0 drops only fully clear texels.
    EXPECT_EQ(Field(compare, 0, 3), uint32_t{GX_GREATER}) << c.what;
    EXPECT_EQ(Field(compare, 3, 8), c.gpuReference) << c.what;
    // The starting values are ones that no case expects, so a getter that wrote nothing would fail
    // the checks below.
    ZQGL::AlphaBlendMode mode = ZQGL::ABM_CUSTOM;
    ZQGL::TransparencyMethod transparency = ZQGL::TM_CHROMAKEY;
    int32_t reference = -1;
    State(primitive).GetAlphaBlendMode(mode);
    State(primitive).GetTransparencyMethod(transparency);
    State(primitive).GetAlphaCompareValue(reference);
    EXPECT_EQ(mode, ZQGL::ABM_OFF) << c.what;
    EXPECT_EQ(transparency, ZQGL::TM_OPAQUE) << c.what;
    EXPECT_EQ(reference, c.compareAfter) << c.what;
  }
}

// Block 3 in mode 1 ends with its last stage doubled, even when that is the fog stage. In mode 3
// the last stage halves first, and halving then doubling gives 0.5 * 2 = 1, hence GX_CS_SCALE_1.
TEST_F(Qor3MshTexture1DrawTest, FogStageTakesTheSecondGeneratorAndTheLastStageCarriesTheOverbrightRaise) {
  struct Case {
    const char* what;
    MeshOptions options;
    uint32_t stages, texGens;
    // The fog stage reads map 6 through coordinate 1, the second generator; the base texture uses
    // map 0 and coordinate 0.
    uint32_t lastMap, lastCoordinate;  // 0xFF: the last stage reads no texture
    uint32_t lastColourScale;  // as sent, after the overbright raise
    uint32_t firstColourBias;
  } cases[] = {
      {"no fog flag", Fog(Options(4, 1, 1), 0.0f, 1.0f), 2, 1, 0xFF, 0xFF, GX_CS_SCALE_1, GX_TB_ZERO},
      {"fog block disabled", Fog(Options(4, 1, 1), 1.0f, 0.0f), 2, 1, 0xFF, 0xFF, GX_CS_SCALE_1, GX_TB_ZERO},
      {"fog stage", Fog(Options(4, 1, 1), 1.0f, 1.0f), 3, 2, 6, 1, GX_CS_SCALE_1, GX_TB_ZERO},
      {"block 3 doubles its last stage", Fog(Options(3, 1, 1), 1.0f, 1.0f), 2, 2, 6, 1, GX_CS_SCALE_2, GX_TB_ZERO},
      {"mode 3 halves, then the raise", Fog(Options(3, 1, 3), 1.0f, 1.0f), 3, 2, 0xFF, 0xFF, GX_CS_SCALE_1, GX_TB_ZERO},
      {"mode 3 lit block", Options(4, 1, 3), 3, 1, 0xFF, 0xFF, GX_CS_SCALE_1, GX_TB_ZERO},
      {"mode 13 half bias", Options(3, 1, 13), 1, 1, 0, 0, GX_CS_SCALE_2, GX_TB_ADDHALF},
      {"mode 14 half bias", Options(3, 1, 14.5f), 1, 1, 0, 0, GX_CS_SCALE_2, GX_TB_ADDHALF},
  };
  for (const Case& c : cases) {
    ZQGL::GeoPrim* primitive = Mesh(rm_Qor3_Msh_Texture1, c.options);
    Frame([&] { RenderQor3_Msh_Texture1(primitive); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.what;
    const RegisterState& s = *drawn[0];
    // Fatal as well: the index of the last stage comes from the expected count, so with another
    // count the checks below would look at the wrong stage.
    ASSERT_EQ(StageCount(s), c.stages) << c.what;
    EXPECT_EQ(s.xf[kestrel::gx::kXFNumTexGens], c.texGens) << c.what;
    const int last = static_cast<int>(c.stages) - 1;
    const uint32_t order = StageBp(s, last, kestrel::gx::kTevOrder);
    // Bit 16 says whether the stage reads a texture. Without it the map and coordinate bits have
    // no meaning, so they are compared only when a map is expected.
    EXPECT_EQ(Field(order, 16, 1), c.lastMap != 0xFF ? 1u : 0u) << c.what;
    if (c.lastMap != 0xFF) {
      EXPECT_EQ(Field(order, 8, 8), c.lastMap) << c.what;
      EXPECT_EQ(Field(order, 0, 8), c.lastCoordinate) << c.what;
    }
    EXPECT_EQ(Field(StageBp(s, last, kestrel::gx::kTevColorEnv), 20, 2), c.lastColourScale) << c.what;
    EXPECT_EQ(Field(StageBp(s, 0, kestrel::gx::kTevColorEnv), 16, 2), c.firstColourBias) << c.what;
    if (c.texGens == 2) {
      // The fog coordinate is generated from the vertex position through its own matrix,
      // GX_TEXMTX6, and does not depend on the mesh's texture coordinates.
      const uint32_t gen = s.xf[kestrel::gx::kXFTexGen0 + 1];
      EXPECT_EQ(Field(gen, 4, 5), uint32_t{GX_TG_POS}) << c.what;
      EXPECT_EQ(Field(gen, 9, 7), uint32_t{GX_TEXMTX6}) << c.what;
      // A matrix row has four floats, so offset 7 is row 1, column 3: the constant term of t. It
      // must equal the third fog parameter that Mesh writes, 0.5.
      EXPECT_FLOAT_EQ(s.XFFloat(4 * GX_TEXMTX6 + 7), 0.5f) << c.what;  // t = f2
    }
  }
}

TEST_F(Qor3MshTexture1DrawTest, LitBlocksWriteIrradianceColoursIntoTheSecondColourArray) {
  // Red is 0.5 + 0.25 * (64 / 64) = 0.75, and 0.75 * 255 = 191.25 is stored as 191. Green at 2.0
  // is held at 255 and blue at -1.0 at 0.
  MeshOptions o = Options(4, 1, 1);
  o.normal[0] = 64;
  const float constant[3] = {0.5f, 2.0f, -1.0f}, x[3] = {0.25f, 0.0f, 0.0f};
  std::memcpy(o.irradiance, constant, sizeof constant);
  std::memcpy(o.irradianceX, x, sizeof x);
  ZQGL::GeoPrim* primitive = Mesh(rm_Qor3_Msh_Texture1, o);
  Frame([&] { RenderQor3_Msh_Texture1(primitive); });
  const uint8_t* region = GeoPrim_Qor3_Msh_Texture1::gNoUploadsVariableSize[0];
  ASSERT_NE(region, nullptr);
  // The GPU must be pointed at the same region the colours were written to; correct bytes in a
  // region the draw does not read would not light anything.
  EXPECT_EQ(ZQGL::RenderMethod::gVertexArrays[GX_VA_CLR1], region);
  const uint8_t expected[4] = {191, 255, 0, 255};  // 0.75, saturated above and below
  for (int v = 0; v < 4; ++v) EXPECT_EQ(std::memcmp(region + 4 * v, expected, 4), 0) << v;
  EXPECT_EQ(recorder.Take().size(), 1u);
}

TEST_F(Qor3MshTexture1DrawTest, IndexZeroIsBlockZeroForTexture1AndDrawsNothingForAnimUV) {
  const struct {
    ZQGL::RenderMethod* method;
    int16_t index;
    size_t drawn;
  } cases[] = {{&rm_Qor3_Msh_Texture1, 0, 1}, {&rm_Qor3_Msh_Texture1AnimUV, 0, 0}, {&rm_Qor3_Msh_Texture1AnimUV, 3, 1},
               {&rm_Qor3_Msh_Texture1AnimUV, 4, 1}, {&rm_Qor3_Msh_Texture1, 5, 0}, {&rm_Qor3_Msh_Texture1, 1, 0}};
  for (const auto& c : cases) {
    ZQGL::GeoPrim* primitive = Mesh(*c.method, Options(c.index, 1, 1));
    // Goes through the method object's render pointer, so the entry registered for each method is
    // checked along with its choice of block.
    Frame([&] { c.method->render(primitive); });
    EXPECT_EQ(recorder.Take().size(), c.drawn) << c.method->name << " " << c.index;
  }
}

// With Texture1 the second primitive is drawn with the first one's shift of 0.25 although its own
// is 0.75. Primitives with different texture matrices therefore need AnimUV, which loads 0.75 for
// the second.
TEST_F(Qor3MshTexture1DrawTest, Texture1KeepsTheRunsFirstTextureMatrixWhileAnimUVLoadsEachPrimitives) {
  const struct {
    ZQGL::RenderMethod* method;
    float secondShift;  // the second primitive's u shift as the GPU holds it
  } cases[] = {{&rm_Qor3_Msh_Texture1, 0.25f}, {&rm_Qor3_Msh_Texture1AnimUV, 0.75f}};
  for (const auto& c : cases) {
    MeshOptions first = Options(4, 1, 1), second = Options(4, 1, 1);
    first.textureShiftU = 0.25f;
    second.textureShiftU = 0.75f;
    ZQGL::GeoPrim* a = Mesh(*c.method, first);
    ZQGL::GeoPrim* b = Mesh(*c.method, second);
    // Both renders share one frame and follow each other directly, so that the second primitive
    // continues the first one's run.
    Frame([&] {
      c.method->render(a);
      c.method->render(b);
    });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 2u) << c.method->name;
    // Row 0 of GX_TEXMTX0: (a00, a10, a20, a30); a30 is the u shift.
    EXPECT_FLOAT_EQ(drawn[0]->XFFloat(4 * GX_TEXMTX0 + 3), 0.25f) << c.method->name;
    EXPECT_FLOAT_EQ(drawn[1]->XFFloat(4 * GX_TEXMTX0 + 3), c.secondShift) << c.method->name;
    EXPECT_EQ(Field(drawn[1]->xf[kestrel::gx::kXFTexGen0], 0, 4), uint32_t{GX_TG_MTX3x4}) << c.method->name;
  }
}

TEST_F(Qor3MshTexture1DrawTest, HardwareFogIsOffAfterEveryDraw) {
  for (ZQGL::RenderMethod* method : {&rm_Qor3_Msh_Texture1, &rm_Qor3_Msh_Texture1AnimUV}) {
    ZQGL::GeoPrim* a = Mesh(*method, Options(3, 1, 1));
    ZQGL::GeoPrim* b = Mesh(*method, Options(3, 1, 1));
    std::vector<bool> after;
    Frame([&] {
      for (ZQGL::GeoPrim* primitive : {a, b}) {
        // Fog is switched on before each render, so a false afterwards proves that the render
        // itself turned it off. The second primitive checks this for a draw that follows another
        // of the same method.
        context->Extension().SetFogEnable(true);
        method->render(primitive);
        after.push_back(context->Extension().GetFogEnable());
      }
    });
    EXPECT_EQ(after, (std::vector<bool>{false, false})) << method->name;
    recorder.Take();
  }
}

TEST_F(Qor3MshTexture1DrawTest, LitUnlitAndFadedQuadsDrawAsPictured) {
  MeshOptions unlit = Options(3, 1, 1);
  MeshOptions lit = Options(4, 1, 1);
  const float green[3] = {0.25f, 0.75f, 0.25f};
  // The normals and the x row are zero here, so the constant row alone gives the colour.
  std::memcpy(lit.irradiance, green, sizeof green);
  lit.offsetX = 200;
  MeshOptions faded = Options(3, 0.5f, 0);
  faded.offsetX = 300;
  MeshOptions shifted = Options(4, 1, 1);
  shifted.offsetX = 400;
  shifted.textureShiftU = 0.5f;
  ZQGL::GeoPrim* primitives[] = {Mesh(rm_Qor3_Msh_Texture1, unlit), Mesh(rm_Qor3_Msh_Texture1, lit),
                                 Mesh(rm_Qor3_Msh_Texture1, faded), Mesh(rm_Qor3_Msh_Texture1AnimUV, shifted)};
  // The same primitives are drawn twice, so the second frame starts from whatever the first left
  // in their states, such as the faded quad's compare value.
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* primitive : primitives) primitive->renderMethod->render(primitive);
    });
  }
  ExpectPicture("qor3_msh_texture1");
}

}  // namespace

}  // namespace qor3_msh_texture1_draw_test
