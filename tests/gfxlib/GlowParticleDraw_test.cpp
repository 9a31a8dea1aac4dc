// The glow and particle methods through their render entries: glow's red-repeated,
// doubled colour and the overrides it writes into the first primitive's State;
// particle runs taking the first primitive's matrix; their pictures.

#include <gtest/gtest.h>

#include <cstring>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

// Builds glow and particle primitives field by field, renders them inside a frame and checks what
// reaches the GPU. Glow and ParticleQuad fill the numbered slots of a GeoPrim, and the tests draw
// these through the primitive's own render entry or RenderParticle. The recorder then hands over
// the draws for register and matrix checks, while the last test compares the finished frame with a
// picture.
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Glow, 0);
ZQGL_DECLARE_RENDER_METHOD(Particle, 0);

namespace {

using gfxtest::Field;
using gfxtest::StageBp;

class GlowParticleDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  ZQGL::GeoPrim* Glow(const uint8_t colour[4], float offsetX, int16_t index = 3) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Glow);
    Set(p, 0, Words({4, 4, 0, 0}), 1);
    Set(p, 1, Matrix(), 1);
    Set(p, 2, Matrix(), 1);
    Set(p, 3, Floats({offsetX, 100, 0, 0}), 1);
    Set(p, 4, Alloc(112), 1);
    uint8_t* positions = Alloc(24);
    uint8_t* colours = Alloc(16);
    const uint16_t corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (int v = 0; v < 4; ++v) {
      // Each position takes 6 bytes, of which x and y are written here as big-endian 16-bit values
      // scaled by 256: 64 becomes 16384, stored as 40 00.
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(corners[v][0] * 256));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(corners[v][1] * 256));
      std::memcpy(colours + 4 * v, colour, 4);
    }
    Set(p, 5, positions, 4);
    Set(p, 6, colours, 4);
    ZQGL::GeoPrimState* state = NewState(ZQGL::PT_QUADLIST);
    // Blending and alpha test start switched on, so a test can tell that rendering turned them
    // off.
    state->SetAlphaBlendMode(ZQGL::ABM_BLEND);
    state->SetTransparencyMethod(ZQGL::TM_ALPHA);
    state->SetAlphaTestEnable(true);
    Set(p, 7, state, 1);
    Set(p, 8, ComputationIndex(index), 1);
    return p;
  }
  ZQGL::GeoPrim* ParticleQuad(float x, float y) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Particle);
    Set(p, 0, Words({4, 4, 0, 0}), 1);
    // The translation sits in the last four floats, so x and y place the 48 x 48 quad.
    Set(p, 1, Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1}), 1);
    Set(p, 2, Matrix(), 1);
    Set(p, 3, Floats({0, 0, 0, 48, 0, 0, 48, 48, 0, 0, 48, 0}), 4);
    Set(p, 4, Alloc(24), 4);
    Set(p, 5, Floats({0, 0, 1, 0, 1, 1, 0, 1}), 4);
    Set(p, 6, NewTexture(), 1);
    Set(p, 7, NewState(ZQGL::PT_QUADLIST), 1);
    return p;
  }
};

TEST_F(GlowParticleDrawTest, GlowForcesTheFirstStateOpaqueAndRepeatsRedThroughSwapTableOne) {
  const uint8_t colour[4] = {200, 10, 20, 128};
  // Rendering writes into the primitive's state, so each index gets a newly built glow.
  for (int16_t index : {3, 4}) {
    ZQGL::GeoPrim* glow = Glow(colour, 100, index);
    Frame([&] { glow->renderMethod->render(glow); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << index;
    // Stage 0's raster swap selection (bits 24-25 of the alpha combiner) is table 1.
    EXPECT_EQ(Field(StageBp(*drawn[0], 0, kestrel::gx::kTevAlphaEnv), 24, 2), 1u) << index;
    auto& state = *reinterpret_cast<ZQGL::GeoPrimState*>(glow->fields[7].data.get());
    // Both variables start at values the test rejects, so a getter that wrote nothing would fail
    // it.
    ZQGL::AlphaBlendMode blend = ZQGL::ABM_CUSTOM;
    bool test = true;
    state.GetAlphaBlendMode(blend);
    state.GetAlphaTestEnable(test);
    EXPECT_EQ(blend, ZQGL::ABM_OFF) << index;
    EXPECT_FALSE(test) << index;
  }
}

TEST_F(GlowParticleDrawTest, ParticleRunsTakeTheFirstPrimitivesMatrix) {
  ZQGL::GeoPrim* first = ParticleQuad(100, 300);
  ZQGL::GeoPrim* second = ParticleQuad(200, 300);
  Frame([&] {
    RenderParticle(first);
    RenderParticle(second);
  });
  const auto drawn = recorder.Take();
  ASSERT_EQ(drawn.size(), 2u);
  // The second quad was built at x = 200; reading 100 shows it was drawn with the first one's
  // matrix.
  EXPECT_FLOAT_EQ(drawn[1]->XFFloat(3), 100.0f);  // position matrix 0, row 0, translation
}

TEST_F(GlowParticleDrawTest, GlowAndParticlesDrawAsPictured) {
  // Doubled, red 200 passes 255 while 60 gives 120. The full green and blue of dim would show up
  // if red were not repeated.
  const uint8_t hot[4] = {200, 10, 20, 128}, dim[4] = {60, 255, 255, 255};
  ZQGL::GeoPrim* glows[] = {Glow(hot, 100), Glow(dim, 200)};
  ZQGL::GeoPrim* particle = ParticleQuad(300, 100);
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* glow : glows) glow->renderMethod->render(glow);
      RenderParticle(particle);
    });
  }
  recorder.Take();
  ExpectPicture("glow_particle");
}

}  // namespace
