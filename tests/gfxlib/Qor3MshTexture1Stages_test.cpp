// The stages the single-texture mesh blocks build: which stages, in which order,
// with which konst colours, generators and primitive-state changes, for the fade,
// fixed alpha, fog and texture combine modes.

#include <gtest/gtest.h>

#include <string>

#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

namespace {

using ZQGL::TevStage;
using ZQGLInternal::FadeKonstAlpha;
using ZQGLInternal::PlanTexture1Stages;
using ZQGLInternal::Texture1StageInputs;
using ZQGLInternal::MeshStagePlan;

// One word per stage: T texture (h: half bias, k: alpha from texture x konst 1),
// I irradiance, K<n> alpha times konst n, G fog (d: darkening), M alpha multiply
// (/2 at DIVIDE_2). The irradiance stage adds :K<n> when it takes a konst alpha.
std::string Describe(const TevStage& s) {
  // The four konst alpha selectors are consecutive, so the difference is the konst number:
  // GX_TEV_KASEL_K0_A gives "K0", the next one "K1". The fixed fractions, GX_TEV_KASEL_1 among
  // them, lie below that range and leave the string empty.
  const std::string konst = s.mKAlphaSel >= GX_TEV_KASEL_K0_A ? "K" + std::to_string(s.mKAlphaSel - GX_TEV_KASEL_K0_A) : "";
  if (s.mTextureMap == GX_TEXMAP0) {
    std::string word = "T";
    if (s.mColourBias == GX_TB_ADDHALF) word += "h";
    // Alpha goes through the konst input with the constant 1, which claims no konst colour; that
    // is why "Tk" can appear in a plan with an empty konst list.
    if (s.mAlphaC == GX_CA_KONST && s.mKAlphaSel == GX_TEV_KASEL_1) word += "k";
    // A stage that samples the right map but with another coordinate or other colour inputs
    // becomes "T?", which matches no expected string, so a wiring mistake fails the comparison.
    return s.mTexCoord == GX_TEXCOORD0 && s.mColourB == GX_CC_TEXC && s.mColourC == GX_CC_RASC ? word : "T?";
  }
  if (s.mTextureMap == GX_TEXMAP6) return s.mColourB == GX_CC_ZERO ? "Gd" : "G";
  // The stages recognised below sample nothing, so both the map and the coordinate have to be
  // null.
  if (s.mTextureMap != GX_TEX_DISABLE || s.mTexCoord != GX_TEXCOORD_NULL) return "?";
  // Previous colour times the second raster channel. This test comes before the konst test because
  // the stage may carry a konst alpha of its own.
  if (s.mColourChannel == GX_COLOR1A1 && s.mColourB == GX_CC_CPREV && s.mColourC == GX_CC_RASC)
    return konst.empty() ? "I" : "I:" + konst;
  if (s.mColourC == GX_CC_APREV) return s.mColourScale == GX_CS_DIVIDE_2 ? "M/2" : "M";
  // The colour passes through unchanged while the alpha is multiplied. The colour selector has to
  // name the same konst as the alpha selector, so a stage that mixes K0 and K1 reads as "?".
  if (s.mColourD == GX_CC_CPREV && s.mAlphaB == GX_CA_APREV && s.mAlphaC == GX_CA_KONST &&
      s.mKColourSel == GX_TEV_KCSEL_K0 + (s.mKAlphaSel - GX_TEV_KASEL_K0_A))
    return konst;
  return "?";
}

// Joins the words of the stages in use, in plan order, with single spaces. The loop stops at
// stageCount, so entries beyond it play no part in the comparison.
std::string Describe(const MeshStagePlan& plan) {
  std::string out;
  for (int i = 0; i < plan.stageCount; ++i) out += (i ? " " : "") + Describe(plan.stages[i]);
  return out;
}

// Sets the three inputs every case varies; the others keep what the struct initialises them to
// until one of the helpers below changes them.
Texture1StageInputs Inputs(int block, float alpha, int mode) {
  Texture1StageInputs in;
  in.block = block;
  in.fadeAlpha = alpha;
  in.combineMode = mode;
  return in;
}
// Each helper takes its inputs by value, changes its own field and returns the copy through the
// comma operator, so calls nest in any order without touching another case.
Texture1StageInputs WithFog(Texture1StageInputs in) { return in.fogStage = true, in; }
Texture1StageInputs WithFixed(Texture1StageInputs in, uint8_t a) { return in.fixedAlpha = true, in.fixedAlphaValue = a, in; }
Texture1StageInputs Overbright(Texture1StageInputs in) { return in.overbrightColour = true, in; }
Texture1StageInputs Animated(Texture1StageInputs in) { return in.alphaTestAfterTexture = false, in; }

struct PlanCase {
  const char* what;
  Texture1StageInputs inputs;
  const char* stages;
  // The length doubles as the expected konst count: "\xc8\x3f" means two konsts, 200 and then 63.
  // An alpha of 0 cannot be written this way, because the zero byte would end the literal.
  std::string konstAlphas;  // alpha of each konst colour claimed, in order
  int texGens;
  bool setAlphaTest;
  int compare;
  bool alphaBlend;
};

// The fade konst is 255 times the alpha, truncated: 0.5 gives 127 (0x7f) and 0.25 gives 63 (0x3f).
// A fixed alpha claims its konst before the fade does. Block 4 folds the fade into its irradiance
// stage (I:K1), while block 3 has no such stage and spends a separate one. Only mode 0 cases
// expect the switch to alpha blending when fading.
TEST(Qor3MshTexture1Stages, BlocksBuildTheirStagesKonstsAndStateChanges) {
  const PlanCase cases[] = {
      {"block 3 opaque", Inputs(3, 1.0f, 1), "T", "", 1, true, 0, false},
      {"block 3 fading, mode 0", Inputs(3, 0.5f, 0), "Tk K0", "\x7f", 1, true, 0, true},
      {"block 3 fading, mode 1 keeps its blend", Inputs(3, 0.5f, 1), "T K0", "\x7f", 1, true, 0, false},
      {"block 4 not fading: konst alpha 1", Inputs(4, 1.0f, 1), "T I", "", 1, true, 0, false},
      {"block 4 fixed alpha and fading", WithFixed(Inputs(4, 0.5f, 1), 0x80), "T K0 I:K1", "\x80\x7f", 1, true, 0, false},
      {"block 3 fixed alpha only", WithFixed(Inputs(3, 1.0f, 1), 0x40), "T K0", "\x40", 1, true, 0, false},
      {"block 0 threshold 254", Inputs(0, 1.0f, 1), "T I", "", 1, true, 254, false},
      {"block 0 fading: threshold 0", Inputs(0, 0.5f, 0), "Tk I:K0", "\x7f", 1, true, 0, true},
      {"fog stage on the second generator", WithFog(Inputs(4, 1.0f, 1)), "T I G", "", 2, true, 0, false},
      {"mode 2 fog darkens", WithFog(Inputs(3, 1.0f, 2)), "T Gd", "", 2, true, 0, false},
      {"mode 3 without overbright", WithFog(Inputs(4, 1.0f, 3)), "T I Gd M", "", 2, true, 0, false},
      {"mode 3 overbright halves before the raise", Overbright(WithFog(Inputs(3, 1.0f, 3))), "T Gd M/2", "", 2, true, 0, false},
      {"mode 3 without fog", Overbright(Inputs(3, 1.0f, 3)), "T M/2", "", 1, true, 0, false},
      {"mode 13 half bias", Inputs(3, 1.0f, 13), "Th", "", 1, true, 0, false},
      {"mode 14 half bias", Inputs(4, 1.0f, 14), "Th I", "", 1, true, 0, false},
      {"every stage of block 3", Overbright(WithFog(WithFixed(Inputs(3, 0.25f, 3), 200))), "T K0 K1 Gd M/2", "\xc8\x3f", 2,
       true, 0, false},
      {"animated block 3 leaves the alpha test", Animated(Inputs(3, 1.0f, 1)), "T", "", 1, false, 0, false},
      {"animated block 3 fading", Animated(Inputs(3, 0.5f, 0)), "Tk K0", "\x7f", 1, true, 0, true},
  };
  for (const PlanCase& c : cases) {
    const MeshStagePlan plan = PlanTexture1Stages(c.inputs);
    EXPECT_EQ(Describe(plan), c.stages) << c.what;
    // This has to stop the test on a mismatch, since the loop below indexes konstAlphas by the
    // plan's count and would run past the string.
    ASSERT_EQ(plan.konstCount, static_cast<int>(c.konstAlphas.size())) << c.what;
    for (int k = 0; k < plan.konstCount; ++k) {
      // Plain char may be signed, in which case "\x80" would compare as -128 instead of 128
      // without the cast.
      EXPECT_EQ(plan.konst[k].a, static_cast<uint8_t>(c.konstAlphas[k])) << c.what << " konst " << k;
      // The AND is 255 only when all three components are, so this one check demands a white
      // konst.
      EXPECT_EQ(plan.konst[k].r & plan.konst[k].g & plan.konst[k].b, 255) << c.what;
    }
    EXPECT_EQ(plan.texGenCount, c.texGens) << c.what;
    // The fog stage brings the second generator with it, so the expected generator count also
    // tells whether fog is planned.
    EXPECT_EQ(plan.fogStage, c.texGens == 2) << c.what;
    EXPECT_EQ(plan.setAlphaTest, c.setAlphaTest) << c.what;
    // The threshold means something only when the plan sets the alpha test; the animated opaque
    // case leaves it alone, so its value is not looked at.
    if (c.setAlphaTest) {
      EXPECT_EQ(plan.alphaCompareValue, c.compare) << c.what;
    }
    EXPECT_EQ(plan.switchToAlphaBlend, c.alphaBlend) << c.what;
    EXPECT_EQ(plan.fading, c.inputs.fadeAlpha < 1.0f) << c.what;
  }
}

// 0.5 x 255 is 127.5 and 0.999 x 255 is 254.7; both drop their fraction, where rounding would give
// 128 and 255. Values outside 0 to 1 stop at 0 and 255 instead of wrapping round in the byte.
TEST(Qor3MshTexture1Stages, FadeKonstAlphaTruncatesAndSaturates) {
  const struct {
    float alpha;
    uint8_t konst;
  } cases[] = {{0.5f, 127}, {0.999f, 254}, {0.0f, 0}, {-0.1f, 0}, {1.5f, 255}};
  for (const auto& c : cases) EXPECT_EQ(FadeKonstAlpha(c.alpha), c.konst) << c.alpha;
}

}  // namespace
