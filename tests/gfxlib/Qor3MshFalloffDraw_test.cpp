// The falloff mesh methods through their render entries: the falloff stages (two,
// claiming a konst for the end colour, or one for equal colours), the eye light's
// alpha, and dispatch. Their picture is gfxview's falloff crate, drawn in
// perspective where the falloff shows.

#include <gtest/gtest.h>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/Qor3_Msh_Falloff.h"

namespace {

using gfxtest::KonstAlpha;
using gfxtest::StageCount;

class Qor3MshFalloffDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // A quad of Qor3_Msh_Falloff_Texture1 with start and end colours.
  ZQGL::GeoPrim* Quad(std::initializer_list<float> start, std::initializer_list<float> end, int16_t index = 4,
                      float fade = 1.0f) {
    ZQGL::GeoPrim* p = NewPrimitive(rm_Qor3_Msh_Falloff_Texture1);
    Set(p, 0, Words({4, 4, 0, 0}), 1);
    Set(p, 1, Matrix(), 1);
    Set(p, 4, Floats({1, 1, 1, fade}), 1);
    Set(p, 5, Alloc(24), 4);
    Set(p, 6, Alloc(16), 4);
    Set(p, 7, Alloc(12), 4);
    Set(p, 8, Alloc(16), 4);
    Set(p, 9, NewState(ZQGL::PT_QUADLIST), 1);
    Set(p, 10, NewTexture(), 1);
    Set(p, 11, Floats({100, 100, 0, 0}), 1);
    Set(p, 12, Floats({0, 1, 0, 0}), 1);
    Set(p, 13, Words({0, 0, 0, 0}), 1);
    Set(p, 15, Floats(start), 1);
    Set(p, 16, Floats(end), 1);
    Set(p, 18, Floats({0, 0, 0, 0}), 1);
    Set(p, 19, ComputationIndex(index), 1);
    Set(p, 20, Matrix(), 1);
    return p;
  }
};

TEST_F(Qor3MshFalloffDrawTest, DifferentColoursTakeTwoStagesAndAKonstEqualColoursOne) {
  const struct {
    const char* what;
    std::initializer_list<float> start, end;
    float fade;
    uint32_t stages;
    int konst0;  // -1: none claimed
  } cases[] = {
      {"colours differ in blue only", {1, 1, 1, 1}, {1, 1, 0.5f, 0.25f}, 1.0f, 3, 63},
      {"equal colours, alphas differ", {1, 0.5f, 0, 1}, {1, 0.5f, 0, 0}, 1.0f, 2, -1},
      {"start alpha below end alpha", {1, 1, 1, 0.25f}, {0, 0, 0, 1}, 1.0f, 3, 255},
      {"fading after the ramp", {1, 1, 1, 1}, {0, 0, 0, 0}, 0.999f, 4, 0},
  };
  for (const auto& c : cases) {
    ZQGL::GeoPrim* quad = Quad(c.start, c.end, 4, c.fade);
    Frame([&] { RenderQor3_Msh_Falloff_Texture1(quad); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.what;
    EXPECT_EQ(StageCount(*drawn[0]), c.stages) << c.what;
    if (c.konst0 >= 0) {
      EXPECT_EQ(KonstAlpha(*drawn[0], 0), static_cast<uint32_t>(c.konst0)) << c.what;
    }
  }
}

TEST_F(Qor3MshFalloffDrawTest, OnlyBlocksThreeAndFourDraw) {
  for (int16_t index : {0, 3, 4, 5}) {
    ZQGL::GeoPrim* quad = Quad({1, 1, 1, 1}, {0, 0, 0, 0}, index);
    Frame([&] { RenderQor3_Msh_Falloff_Texture1(quad); });
    EXPECT_EQ(recorder.Take().size(), index == 3 || index == 4 ? 1u : 0u) << index;
  }
}

}  // namespace
