// The vector-UI methods through their render entries: the colour transform in the
// colour registers (saturated), co-planar priming once per plane depth, their
// stages, and one picture of overlapping shapes in one plane.

#include <gtest/gtest.h>

#include <cstring>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/VectorUiSteps.h"

namespace {

using gfxtest::StageCount;

struct ShapeOptions {
  float modulator[4] = {1, 1, 1, 1};
  float translate[4] = {0, 0, 0, 0};
  uint8_t material[4] = {255, 255, 255, 255};
  int16_t z = 0;                 // first vertex, units of 1/8
  float x = 100, y = 100, size = 64;
};

// Red component of colour register r (1..3 for GX_TEVREG0..2) as the GPU holds it.
uint32_t RegisterRed(const kestrel::gx::RegisterState& s, int r) {
  return s.bp[kestrel::gx::kBPTevRegister0 + 2 * r] & 0x7FF;
}

class VectorUiDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  ZQGL::GeoPrim* Shape(bool textured, const ShapeOptions& o) {
    ZQGL::GeoPrim* p = NewPrimitive(textured ? rm_TextureVyx : rm_GouraudVyx);
    int f = 0;
    Set(p, f++, Words({4, 4, 0, 0}), 1);
    Set(p, f++, Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, o.x, o.y, 0, 1}), 1);
    Set(p, f++, NewState(ZQGL::PT_QUADLIST), 1);
    if (textured) {
      Set(p, f++, NewTexture(), 1);
      // Positions 0..size map to texture coordinates 0..1.
      const float k = 1.0f / o.size;
      Set(p, f++, Floats({k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1);
    }
    uint8_t* positions = Alloc(24);
    const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; ++v) {
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * o.size * 8));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * o.size * 8));
      kestrel::StoreBE16(positions + 6 * v + 4, static_cast<uint16_t>(o.z));
    }
    Set(p, f++, positions, 4);
    Set(p, f++, Floats({o.modulator[0], o.modulator[1], o.modulator[2], o.modulator[3]}), 1);
    Set(p, f++, Floats({o.translate[0], o.translate[1], o.translate[2], o.translate[3]}), 1);
    uint8_t* material = Alloc(4);
    std::memcpy(material, o.material, 4);
    Set(p, f++, material, 1);
    return p;
  }
};

TEST_F(VectorUiDrawTest, ColourTransformRegistersSaturate) {
  const struct {
    float modulator, translate;
    uint32_t register0, register2;
  } cases[] = {{0.5f, 0.0f, 127, 0}, {1.0f, 0.25f, 255, 63}, {1.5f, -0.1f, 255, 0}};
  for (const auto& c : cases) {
    ShapeOptions o;
    o.modulator[0] = c.modulator;
    o.translate[0] = c.translate;
    ZQGL::GeoPrim* shape = Shape(false, o);
    Frame([&] { RenderGouraudVyx(shape); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.modulator;
    EXPECT_EQ(RegisterRed(*drawn[0], 1), c.register0) << c.modulator;
    EXPECT_EQ(RegisterRed(*drawn[0], 3), c.register2) << c.translate;
    EXPECT_EQ(StageCount(*drawn[0]), 1u);
  }
}

TEST_F(VectorUiDrawTest, CoPlanarModeIsPrimedOncePerPlaneDepth) {
  // Primitives of other vertex formats in a frame of nothing but these shapes are
  // the priming triangles (and whatever the frame itself draws, counted first).
  Frame([] {});
  recorder.Take();
  Frame([] {});
  const int frameOwn = recorder.OtherFormats();
  ShapeOptions a, b, c;
  b.x = 200;
  c.x = 300;
  c.z = 8;  // one unit further
  const struct {
    const char* what;
    bool textured[3];
    int primed;
  } cases[] = {
      {"depths 0, 0, 1", {false, false, false}, 2},
      {"a change of method primes again", {false, true, false}, 3},
  };
  for (const auto& k : cases) {
    recorder.Take();
    ZQGL::GeoPrim* shapes[] = {Shape(k.textured[0], a), Shape(k.textured[1], b), Shape(k.textured[2], c)};
    Frame([&] {
      for (ZQGL::GeoPrim* shape : shapes) shape->renderMethod->render(shape);
    });
    EXPECT_EQ(recorder.OtherFormats() - frameOwn, k.primed) << k.what;
    EXPECT_EQ(recorder.Take().size(), 3u) << k.what;
  }
}

// A 4 x 4 palette texture of four 2 x 2 squares (red, green / blue, white) whose
// 32-bit palette is split over two maps: the first half holds red as intensity and
// alpha, the second green as alpha and blue as intensity.
void* SplitPaletteTexture() {
  void* linear = SHAPE_create(4, 4, 8, 32, 0, 0x400, 0, 0);
  if (linear == nullptr) return nullptr;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) *SHAPE_getpixeladr(linear, x, y, 0) = static_cast<uint8_t>((y / 2) * 2 + x / 2);
  auto* palette = static_cast<uint8_t*>(SHAPE_clut(linear));
  if (palette == nullptr || palette[0] != 0x33) return SHAPE_memfree(linear), nullptr;
  const uint32_t entries = kestrel::LoadBE16(palette + 4);
  uint8_t* first = palette + 16;
  uint8_t* second = first + (entries * 2 + 31) / 32 * 32;
  const uint8_t rgba[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int i = 0; i < 4; ++i) {
    first[2 * i] = rgba[i][3], first[2 * i + 1] = rgba[i][0];
    second[2 * i] = rgba[i][1], second[2 * i + 1] = rgba[i][2];
  }
  void* tiled = SHAPE_swizzle(linear);
  SHAPE_memfree(linear);
  return tiled;
}

TEST_F(VectorUiDrawTest, SplitPaletteTextureIsPutBackTogetherByFourStages) {
  void* split = SplitPaletteTexture();
  ASSERT_NE(split, nullptr);
  ShapeOptions plain, paletted, after;
  paletted.x = 200;
  after.x = 300;
  ZQGL::GeoPrim* shapes[] = {Shape(true, plain), Shape(true, paletted), Shape(true, after)};
  Set(shapes[1], 3, new (Alloc(sizeof(ZQGL::TAR))) ZQGL::TAR(split), 1);
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* shape : shapes) shape->renderMethod->render(shape);
    });
  }
  const auto drawn = recorder.Take();
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(StageCount(*drawn[3]), 2u);
  EXPECT_EQ(StageCount(*drawn[4]), 4u);
  EXPECT_EQ(StageCount(*drawn[5]), 2u);
  // The three squares look the same: the paletted one put back together, the one
  // after it read with the identity swap again.
  ExpectPicture("vector_ui_split_palette");
  WaitForFrameEnds();
  SHAPE_memfree(split);
}

TEST_F(VectorUiDrawTest, ShapesInOnePlaneDrawAsPictured) {
  ShapeOptions back;
  back.material[0] = 40, back.material[1] = 90, back.material[2] = 200;
  back.size = 96;
  ShapeOptions front;
  front.x = 140, front.y = 130;
  front.modulator[1] = 0.5f;
  front.translate[2] = 0.25f;
  ShapeOptions tinted;
  tinted.x = 300;
  tinted.material[0] = 255, tinted.material[1] = 200, tinted.material[2] = 120;
  ZQGL::GeoPrim* shapes[] = {Shape(false, back), Shape(true, front), Shape(false, tinted)};
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* shape : shapes) shape->renderMethod->render(shape);
    });
  }
  recorder.Take();
  ExpectPicture("vector_ui");
}

}  // namespace
