// The fog's published variables and ramp texture: the two names resolve to the
// big-endian parameters and to the texture object; the start-up fill; a fog object's
// row carrying its ramp in alpha and its colour halved; a row rewritten only when a
// ramp byte or the red, green or blue byte changed.

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "FogFixture.h"
#include "core/BigEndian.h"
#include "gfxlib/DynamicLoader.h"

namespace {

using fogtest::Fog;
using fogtest::Texel;

// Looks at what CFog offers to render methods: two variables found by name and an 8 by 8 texture
// with one row per fog object. Setters only change the object; it is UpdateSettings that writes
// the range parameters and, where needed, the object's row. The tests therefore set, update and
// then read back raw bytes or texels. The rewrite test also marks a row between two updates to see
// whether the second one touched it.
TEST_F(Fog, PublishedNamesResolveToTheBigEndianParametersAndTheTextureObject) {
  bool found = false;
  const void* params = ZQGL::DynamicLoader::GetRegisteredVar("CFog::fogParams", found);
  ASSERT_TRUE(found);
  const void* texture = ZQGL::DynamicLoader::GetRegisteredVar("CFog::fogTexture", found);
  ASSERT_TRUE(found);
  ASSERT_EQ(texture, CFog::s_FogTexture.texture);
  const ZQGL::TARExtension& settings = static_cast<const ZQGL::TAR*>(texture)->Extension();
  EXPECT_EQ(static_cast<int>(settings.mClampU), ZQGL::CM_CLAMP);
  EXPECT_EQ(static_cast<int>(settings.mClampV), ZQGL::CM_CLAMP);
  EXPECT_EQ(static_cast<int>(settings.mFilterMode), ZQGL::FM_BILINEAR);

  g_fog[2].SetStart(80.0f);
  g_fog[2].SetEnd(100.0f);
  CFog::Enable();
  g_fog[2].UpdateSettings(1.0f);
  const auto* bytes = static_cast<const uint8_t*>(params);
  // From 80 to 100 the scale is 1 / -20 and the offset 80 / -20; the third float is index 2 over 8
  // rows, the fourth the enable flag.
  EXPECT_FLOAT_EQ(kestrel::LoadBEFloat(bytes + 0), -0.05f);
  EXPECT_FLOAT_EQ(kestrel::LoadBEFloat(bytes + 4), -4.0f);
  EXPECT_FLOAT_EQ(kestrel::LoadBEFloat(bytes + 8), 0.25f);
  EXPECT_FLOAT_EQ(kestrel::LoadBEFloat(bytes + 12), 1.0f);
  // No update follows: Disable has to write the flag into the published bytes by itself.
  CFog::Disable();
  EXPECT_FLOAT_EQ(kestrel::LoadBEFloat(bytes + 12), 0.0f);
}

TEST_F(Fog, StartUpFillIsOpaqueWhiteWithBlueRisingRowByRow) {
  const std::array<Texel, 64> texels = Texture();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The division truncates, so row 1 has blue 31 and row 7 has 223.
      EXPECT_EQ(texels[static_cast<size_t>(y * 8 + x)], (Texel{255, 255, static_cast<uint8_t>(255 * y / 8), 255}))
          << x << "," << y;
    }
  }
}

TEST_F(Fog, RowOfEachObjectHoldsItsRampAndHalfItsColour) {
  struct Case {
    int index;
    CColor colour;
    float rampStart, rampEnd;
    std::array<uint8_t, 8> alphas;
    Texel rgb;
  };
  // Halves and alphas are truncated: blue 51 gives 25, ramp 0.5 gives 127, and one seventh of the
  // way up is 255 / 7 = 36.4, stored as 36. The rising ramp ends at 254, while the falling one
  // starts at a full 255. The fourth number of rgb is a filler; the expected alpha comes from
  // alphas.
  const Case cases[] = {
      {1, {200, 100, 51, 9}, 0.0f, 1.0f, {0, 36, 72, 109, 145, 182, 218, 254}, {100, 50, 25, 0}},
      {3, {255, 255, 255, 255}, 1.0f, 0.0f, {255, 218, 182, 145, 109, 72, 36, 0}, {127, 127, 127, 0}},
      {0, {1, 2, 3, 4}, 0.5f, 0.5f, {127, 127, 127, 127, 127, 127, 127, 127}, {0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    g_fog[c.index].SetColor(c.colour);
    g_fog[c.index].SetRamp(c.rampStart, c.rampEnd);
    g_fog[c.index].UpdateSettings(1.0f);
    for (int x = 0; x < 8; ++x) {
      const Texel t = At(x, c.index);
      EXPECT_EQ(t, (Texel{c.rgb.r, c.rgb.g, c.rgb.b, c.alphas[static_cast<size_t>(x)]})) << c.index << " x " << x;
    }
  }
  // Only rows 0-3 belong to fog objects; 4-7 keep the start-up fill.
  for (int y = 4; y < 8; ++y) EXPECT_EQ(At(5, y), (Texel{255, 255, static_cast<uint8_t>(255 * y / 8), 255}));
}

TEST_F(Fog, FirstUpdateWritesTheRowEvenWhenTheSettingsMatchTheInitialOnes) {
  // Black fog, ramp 0 to 1: the same bytes as the "last written" start values.
  g_fog[0].UpdateSettings(1.0f);
  // Had the update merely compared bytes, it would have found no change and left the opaque white
  // of the start-up fill here.
  EXPECT_EQ(At(0, 0), (Texel{0, 0, 0, 0}));
  EXPECT_EQ(At(7, 0), (Texel{0, 0, 0, 254}));
}

TEST_F(Fog, RowIsRewrittenOnlyWhenARampByteOrRedGreenOrBlueChanges) {
  struct Case {
    const char* change;
    std::function<void(CFog&)> apply;
    bool rewritten;
  };
  // Each change is applied to grey 100 with a ramp of 0.2 to 0.8. A start of 0.2015 x 255 = 51.4
  // still gives byte 51, as 0.2 does, so nothing is written. The colour's alpha has no place in
  // the row, whose alpha channel holds the ramp.
  const Case cases[] = {
      {"nothing", [](CFog&) {}, false},
      {"alpha only", [](CFog& f) { f.SetColor({100, 100, 100, 5}); }, false},
      {"ramp within one byte", [](CFog& f) { f.SetRamp(0.2015f, 0.8f); }, false},
      {"red", [](CFog& f) { f.SetColor({101, 100, 100, 100}); }, true},
      {"green", [](CFog& f) { f.SetColor({100, 99, 100, 100}); }, true},
      {"blue", [](CFog& f) { f.SetColor({100, 100, 0, 100}); }, true},
      {"ramp start", [](CFog& f) { f.SetRamp(0.3f, 0.8f); }, true},
      {"ramp end", [](CFog& f) { f.SetRamp(0.2f, 0.7f); }, true},
  };
  CFog& fog = g_fog[1];
  for (const Case& c : cases) {
    fog.SetColor({100, 100, 100, 100});
    fog.SetRamp(0.2f, 0.8f);
    // Brings the row and the remembered bytes back to the baseline, so a case does not inherit the
    // change of the one before. The mark must come after this update, which may itself rewrite the
    // row.
    fog.UpdateSettings(1.0f);
    MarkRow(1);
    c.apply(fog);
    fog.UpdateSettings(1.0f);
    EXPECT_EQ(!RowStillMarked(1), c.rewritten) << c.change;
  }
}

}  // namespace
