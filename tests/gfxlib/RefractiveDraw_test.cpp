// The refractive mesh methods through their render entries: the refraction texture
// placed by projective coordinates from the positions, dispatch, the fog switch they
// leave, and one picture: plain refraction, the base mixed in by a fixed alpha of 0
// and 255, and the light-map member.

#include <gtest/gtest.h>

#include <cstring>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/RefractiveSteps.h"

namespace {

using gfxtest::StageCount;

class RefractiveDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // A 64 x 64 quad at (x, 100), grey vertex colours; the projection maps the quad's
  // screen square onto the texture (s = (x - left) / 64, t = (y - 100) / 64, q = 1),
  // with the refractive indices given.
  void Common(ZQGL::GeoPrim* p, float x, int coordinates, int colours, int normals, int uv, float index) {
    uint8_t* positions = Alloc(24);
    uint8_t* rgba = Alloc(16);
    uint8_t* uvs = Alloc(16);
    const uint16_t corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (int v = 0; v < 4; ++v) {
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * 256));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * 256));
      kestrel::StoreBE16(uvs + 4 * v, static_cast<uint16_t>(corners[v][0] * 16));
      kestrel::StoreBE16(uvs + 4 * v + 2, static_cast<uint16_t>(corners[v][1] * 16));
      std::memset(rgba + 4 * v, 0x80, 3);
      rgba[4 * v + 3] = 0xFF;
    }
    Set(p, 0, Words({4, 4, 0, 0}), 1);
    Set(p, 1, Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 100, 0, 1}), 1);
    Set(p, coordinates, positions, 4);
    Set(p, colours, rgba, 4);
    if (normals >= 0) Set(p, normals, Alloc(12), 4);
    Set(p, uv, uvs, 4);
    projection = Floats({1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 0, 0, -x / 64, -100.0f / 64, 1, 0});
    indices = Floats({index, index, 0, 0});
  }
  ZQGL::GeoPrim* Plain(float x, float index = 0.0f, int16_t block = 3) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Refractive);
    Common(p, x, 4, 5, 6, 7, index);
    Set(p, 2, Matrix(), 1);
    Set(p, 8, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, 9, NewTexture(), 1);
    Set(p, 10, projection, 1);
    Set(p, 12, indices, 1);
    Set(p, 13, Floats({0, 0, 0, 0}), 1);
    Set(p, 14, ComputationIndex(block), 1);
    return p;
  }
  ZQGL::GeoPrim* Mixed(float x, uint32_t fixedAlpha) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Refractive_Texture1);
    Common(p, x, 4, 5, -1, 6, 0.0f);
    Set(p, 8, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, 9, NewTexture(), 1);
    Set(p, 10, NewTexture(), 1);
    Set(p, 11, projection, 1);
    Set(p, 13, indices, 1);
    Set(p, 14, Floats({0, 0, 0, 0}), 1);
    Set(p, 15, Words({1, fixedAlpha, 0, 0}), 1);
    Set(p, 16, ComputationIndex(3), 1);
    // The base texture turned a quarter so the mix shows which texture is seen.
    Set(p, 17, Floats({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1);
    return p;
  }
  ZQGL::GeoPrim* LightMapped(float x) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Refractive_Texture1Lightmap);
    Common(p, x, 5, 6, 7, 8, 0.0f);
    Set(p, 9, FieldOf(p, 8), 4);
    Set(p, 3, projection, 1);
    Set(p, 10, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, 11, NewTexture(), 1);
    Set(p, 12, NewTexture(), 1);
    Set(p, 13, NewTexture(), 1);
    Set(p, 14, Floats({0, 0, 0, 0}), 1);
    Set(p, 15, ComputationIndex(4), 1);
    Set(p, 18, Alloc(16), 1);
    Set(p, 20, indices, 1);
    return p;
  }
  static uint8_t* FieldOf(ZQGL::GeoPrim* p, int field) { return p->fields[field].data.get(); }
  uint8_t* projection = nullptr;
  uint8_t* indices = nullptr;
};

TEST_F(RefractiveDrawTest, OnlyBlocksThreeAndFourDrawAndTheFogFlagIsLeftSet) {
  for (int16_t index : {0, 3, 4, 5}) {
    ZQGL::GeoPrim* quad = Plain(100, 0, index);
    kestrel::StoreBEFloat(quad->fields[13].data.get(), 1.0f);
    context->Extension().SetFogEnable(false);
    bool fog = false;
    Frame([&] {
      RenderQor3_Msh_Refractive(quad);
      fog = context->Extension().GetFogEnable();
    });
    context->Extension().SetFogEnable(false);
    const auto drawn = recorder.Take();
    EXPECT_EQ(drawn.size(), index == 3 || index == 4 ? 1u : 0u) << index;
    EXPECT_EQ(fog, index == 3 || index == 4) << index;
    if (!drawn.empty()) {
      EXPECT_EQ(StageCount(*drawn[0]), 1u);
    }
  }
}

TEST_F(RefractiveDrawTest, RefractionMixAndLightMapDrawAsPictured) {
  ZQGL::GeoPrim* quads[] = {Plain(100), Plain(200, 1.0f), Mixed(300, 0), Mixed(400, 0x1FF), LightMapped(500)};
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* quad : quads) quad->renderMethod->render(quad);
    });
  }
  recorder.Take();
  ExpectPicture("refractive");
}

}  // namespace
