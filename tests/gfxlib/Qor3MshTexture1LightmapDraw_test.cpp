// The light-map methods through their render entries: the hardware fog they switch
// and leave, the lit block's lights (black ones skipped), dispatch, and pictures: the
// second texture laid over the base by its alpha, unlit and lit; the two-texture
// member's masked and layered combines.

#include <gtest/gtest.h>

#include <cstring>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/LightMapSteps.h"

// This file's names stay its own when test files are compiled together.
namespace qor3_msh_texture1_lightmap_draw_test {

namespace {

using gfxtest::Field;
using gfxtest::StageCount;

// Field numbers of Qor3_Msh_Texture1Lightmap, in order from 0 to 16. The two-texture method lays
// its fields out differently, so Quad2 maps these to its own numbers.
enum : int {
  kParameters, kMVMatrix, kViewMatrix, kLightSources, kCoordinates, kColours, kNormals, kUV, kUV1, kState,
  kTexture, kTexture1, kOffset, kRenderFlags, kComputationIndex, kMatAnim0, kMatAnim1,
};

// A 4 x 4 white texture whose left half is clear and right half opaque.
void* HalfAlphaTexture() {
  // Returns a tiled shape that the caller owns and must release with SHAPE_memfree, or null if the
  // linear shape could not be created.
  void* linear = SHAPE_create(4, 4, 32, 0, 0, 0x400, 0, 0);
  if (linear == nullptr) return nullptr;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Alpha is the first byte of a texel: 0 for columns 0 and 1, 255 for columns 2 and 3. The
      // colour is white in both halves, so only the alpha decides where the overlay shows.
      const uint8_t texel[4] = {static_cast<uint8_t>(x < 2 ? 0 : 255), 255, 255, 255};
      std::memcpy(SHAPE_getpixeladr(linear, x, y, 0), texel, 4);
    }
  }
  void* tiled = SHAPE_swizzle(linear);
  // Only the tiled result is used for drawing; the linear shape served to write texels by
  // coordinate and is released here.
  SHAPE_memfree(linear);
  return tiled;
}

struct LightMapOptions {
  int16_t computationIndex = 3;
  float fogFlag = 0.0f;
  float offsetX = 100.0f;
  // Laid out as Lit fills it: light 0's direction starts at 0, its colour at 12, and the ambient
  // colour at 24. All zero means no light at all.
  float lights[28] = {};
  uint8_t colour[4] = {128, 128, 128, 255};
};

// Adds an overlay texture that the fixture owns. Quad wraps it in a TAR, so quads can be built
// only after SetUp, and none may be drawn once TearDown has freed it.
class Qor3MshTexture1LightmapDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  void SetUp() override {
    MethodDrawFrame::SetUp();
    overlay = HalfAlphaTexture();
    ASSERT_NE(overlay, nullptr);
  }
  void TearDown() override {
    // Frames already submitted may still read the overlay, so they have to end before it is freed.
    WaitForFrameEnds();
    SHAPE_memfree(overlay);
    MethodDrawFrame::TearDown();
  }
  ZQGL::GeoPrim* Quad(const LightMapOptions& o) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Texture1Lightmap);
    Set(p, kParameters, Words({4, 4, 0, 0}), 1);
    Set(p, kMVMatrix, Matrix(), 1);
    Set(p, kViewMatrix, Matrix(), 1);
    // 28 floats of 4 bytes make 112 bytes.
    uint8_t* lights = Alloc(112);
    for (int i = 0; i < 28; ++i) kestrel::StoreBEFloat(lights + 4 * i, o.lights[i]);
    Set(p, kLightSources, lights, 1);
    uint8_t* positions = Alloc(24);
    uint8_t* uv = Alloc(16);
    uint8_t* colours = Alloc(16);
    uint8_t* normals = Alloc(12);
    const uint16_t corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (int v = 0; v < 4; ++v) {
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * 256));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * 256));
      kestrel::StoreBE16(uv + 4 * v, static_cast<uint16_t>(corners[v][0] * 16));
      kestrel::StoreBE16(uv + 4 * v + 2, static_cast<uint16_t>(corners[v][1] * 16));
      std::memcpy(colours + 4 * v, o.colour, 4);
      // As a signed byte 0xC0 is -64. Light 0 in Lit also points along -z, so the two agree and
      // the light reaches the quad in full.
      normals[3 * v + 2] = 0xC0;  // toward the viewer: -z
    }
    Set(p, kCoordinates, positions, 4);
    Set(p, kColours, colours, 4);
    Set(p, kNormals, normals, 4);
    Set(p, kUV, uv, 4);
    Set(p, kUV1, uv, 4);
    Set(p, kState, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, kTexture, NewTexture(), 1);
    Set(p, kTexture1, new (Alloc(sizeof(ZQGL::TAR))) ZQGL::TAR(overlay), 1);
    Set(p, kOffset, Floats({o.offsetX, 100, 0, 0}), 1);
    Set(p, kRenderFlags, Floats({o.fogFlag, 0, 0, 0}), 1);
    Set(p, kComputationIndex, ComputationIndex(o.computationIndex), 1);
    Set(p, kMatAnim0, Matrix(), 1);
    Set(p, kMatAnim1, Matrix(), 1);
    return p;
  }
  void* overlay = nullptr;
};

// Only light 0's red is set, so a light0Red of 0 makes that light black, and the other lights stay
// black in any case.
LightMapOptions Lit(float offsetX, float ambient, float light0Red) {
  LightMapOptions o;
  o.computationIndex = 4;
  o.offsetX = offsetX;
  o.lights[2] = -1.0f;  // light 0 toward the viewer
  o.lights[12] = light0Red;
  for (int c = 0; c < 3; ++c) o.lights[24 + c] = ambient;
  return o;
}

// The order matters: fog starts off, so the first draw has to switch it on, and the second then
// finds it on and has to switch it off.
TEST_F(Qor3MshTexture1LightmapDrawTest, FogFollowsTheFlagAndStaysSoAfterTheDraw) {
  LightMapOptions on, off;
  on.fogFlag = 1.0f;
  off.fogFlag = 0.7f;  // truncates to 0
  ZQGL::GeoPrim* a = Quad(on);
  ZQGL::GeoPrim* b = Quad(off);
  std::vector<bool> after;
  Frame([&] {
    context->Extension().SetFogEnable(false);
    RenderQor3_Msh_Texture1Lightmap(a);
    after.push_back(context->Extension().GetFogEnable());
    RenderQor3_Msh_Texture1Lightmap(b);
    after.push_back(context->Extension().GetFogEnable());
  });
  // The methods leave the fog as they set it, so the test clears it itself, even if a draw went
  // wrong.
  context->Extension().SetFogEnable(false);
  EXPECT_EQ(after, (std::vector<bool>{true, false}));
  const auto drawn = recorder.Take();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(StageCount(*drawn[0]), 3u);
}

// A light counts as black once its colour is reduced to bytes: 0.001 * 255 = 0.255 becomes 0, so
// that light is skipped just like an exact 0. The ambient of 0.25 gives 63.75, cut to 63,
// whichever lights are loaded.
TEST_F(Qor3MshTexture1LightmapDrawTest, LitBlockLoadsOnlyLightsThatAreNotBlack) {
  const struct {
    float red;
    uint32_t mask;
  } cases[] = {{1.0f, 1}, {0.001f, 0}, {0.0f, 0}};
  for (const auto& c : cases) {
    ZQGL::GeoPrim* quad = Quad(Lit(100, 0.25f, c.red));
    Frame([&] { RenderQor3_Msh_Texture1Lightmap(quad); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.red;
    const uint32_t control = drawn[0]->xf[kestrel::gx::kXFColor0Ctrl];
    EXPECT_EQ(Field(control, 0, 1), 1u) << c.red;
    // One bit per light, so 1 means light 0 alone.
    EXPECT_EQ(Field(control, 3, 8), c.mask) << c.red;
    EXPECT_EQ(drawn[0]->xf[kestrel::gx::kXFAmbColor0] >> 24, 63u) << c.red;
  }
}

TEST_F(Qor3MshTexture1LightmapDrawTest, OnlyBlocksThreeAndFourDraw) {
  for (int16_t index : {0, 1, 3, 4, 5}) {
    LightMapOptions o;
    o.computationIndex = index;
    ZQGL::GeoPrim* quad = Quad(o);
    Frame([&] { RenderQor3_Msh_Texture1Lightmap(quad); });
    EXPECT_EQ(recorder.Take().size(), index == 3 || index == 4 ? 1u : 0u) << index;
  }
}

TEST_F(Qor3MshTexture1LightmapDrawTest, UnlitLitAndDarkQuadsDrawAsPictured) {
  LightMapOptions unlit;
  // From left to right: block 3 with the vertex colours, block 4 with red light over a dim
  // ambient, and block 4 with neither light nor ambient.
  ZQGL::GeoPrim* quads[] = {Quad(unlit), Quad(Lit(200, 0.25f, 1.0f)), Quad(Lit(300, 0.0f, 0.0f))};
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* quad : quads) RenderQor3_Msh_Texture1Lightmap(quad);
    });
  }
  context->Extension().SetFogEnable(false);
  recorder.Take();
  ExpectPicture("qor3_msh_texture1lightmap");
}

// ---- Qor3_Msh_Texture2Lightmap ------------------------------------------------

class Qor3MshTexture2LightmapDrawTest : public Qor3MshTexture1LightmapDrawTest {
 protected:
  // Texture 0 the quadrants, texture 1 the half-clear white, texture 2 the quadrants
  // mirrored along the diagonal; combine mode `mode`.
  ZQGL::GeoPrim* Quad2(int16_t index, float mode, float offsetX) {
    // A complete one-texture quad supplies the buffers. The fields copied from it share its data,
    // and the Set calls below only point fields of p elsewhere.
    ZQGL::GeoPrim* one = Quad(LightMapOptions());
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Texture2Lightmap);
    // Entry f names the source of field f. The third texture coordinates repeat the second, the
    // third texture is the first one again, and field 16 gets the quad's zero render flags.
    const int from[] = {kParameters, kMVMatrix, kViewMatrix, kLightSources, kCoordinates, kColours, kNormals, kUV,
                        kUV1, kUV1, kState, kTexture, kTexture1, kTexture, kOffset, kRenderFlags, kRenderFlags,
                        kComputationIndex, kMatAnim0, kMatAnim1, kMatAnim1};
    for (int f = 0; f < 21; ++f) p->fields[f] = one->fields[from[f]];
    Set(p, 14, Floats({offsetX, 250, 0, 0}), 1);
    // The combine mode is the third float of the render flags.
    Set(p, 15, Floats({0, 0, mode, 0}), 1);
    Set(p, 17, ComputationIndex(index), 1);
    // Swaps u and v for the third texture: (0.25, 0.75) becomes (0.75, 0.25). The matrix is
    // symmetric, so it reads the same by rows or by columns.
    Set(p, 20, Floats({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1);
    return p;
  }
};

TEST_F(Qor3MshTexture2LightmapDrawTest, OnlyBlocksThreeAndFourDrawWithFourStages) {
  for (int16_t index : {0, 3, 4, 5}) {
    ZQGL::GeoPrim* quad = Quad2(index, 6, 100);
    Frame([&] { RenderQor3_Msh_Texture2Lightmap(quad); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), index == 3 || index == 4 ? 1u : 0u) << index;
    // Indices 0 and 5 draw nothing, so there is no first draw to look at.
    if (!drawn.empty()) {
      EXPECT_EQ(StageCount(*drawn[0]), 4u);
    }
  }
}

TEST_F(Qor3MshTexture2LightmapDrawTest, MaskedAndLayeredCombinesDrawAsPictured) {
  // One quad for each of the combine modes 6, 5 and 7, all unlit and 100 apart, so only the mode
  // makes them differ.
  ZQGL::GeoPrim* quads[] = {Quad2(3, 6, 100), Quad2(3, 5, 200), Quad2(3, 7, 300)};
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* quad : quads) RenderQor3_Msh_Texture2Lightmap(quad);
    });
  }
  recorder.Take();
  ExpectPicture("qor3_msh_texture2lightmap");
}

}  // namespace

}  // namespace qor3_msh_texture1_lightmap_draw_test
