// A HUD object's fades, as the layout's objects run them each frame: a one-shot fade
// takes the alpha down over its time and then hides the object with its alpha back;
// a blinking fade falls and rises its count of times; a fade cycle rises, holds and
// falls, then hides the object; the layer finds objects by id.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/hud/HudManager.h"
#include "ui/hud/HudObject.h"

namespace hud_object_test {

void Step(hud::HudObject& object, int frames) {
  for (int i = 0; i < frames; ++i) object.Update(1.0f);
}

TEST(HudObject, AOneShotFadeTakesTheAlphaDownThenHidesTheObjectWithItsAlphaBack) {
  hud::HudObject object;
  object.alpha = 200;
  object.StartOneShotFade(10.0f);
  EXPECT_TRUE(object.IsFading());
  Step(object, 1);
  EXPECT_EQ(object.alpha, 255) << "the fall starts at full alpha";
  Step(object, 5);
  EXPECT_EQ(object.alpha, 127);
  Step(object, 4);
  EXPECT_TRUE(object.visible);
  EXPECT_EQ(object.alpha, 25);
  Step(object, 1);
  EXPECT_FALSE(object.visible);
  EXPECT_FALSE(object.IsFading());
  EXPECT_EQ(object.alpha, 200);
  EXPECT_EQ(object.GetFadePeriod(), 0.0f);
}

TEST(HudObject, ABlinkingFadeRunsItsFallsAndAStopGivesTheAlphaBack) {
  hud::HudObject object;
  object.StartBlinkingFade(2.0f, 2);
  object.StartBlinkingFade(2.0f, 9);  // the running fade's period: nothing changes
  EXPECT_EQ(object.blinkCount, 2);
  // Two falls with a rise between take 7 steps; the next one hides the object.
  Step(object, 7);
  EXPECT_TRUE(object.visible);
  EXPECT_EQ(object.alpha, 0);
  Step(object, 1);
  EXPECT_FALSE(object.visible);
  EXPECT_EQ(object.alpha, 255);

  hud::HudObject endless;
  endless.StartBlinkingFade(3.0f, -1);
  Step(endless, 50);
  EXPECT_TRUE(endless.IsFading());
  endless.StopFade();
  EXPECT_FALSE(endless.IsFading());
  EXPECT_EQ(endless.alpha, 255);
  EXPECT_TRUE(endless.visible);
  endless.StopFade();  // not fading: nothing changes
  EXPECT_EQ(endless.alpha, 255);
}

TEST(HudObject, AFadeOfNoLengthDoesNotStart) {
  for (float period : {0.0f, -5.0f}) {
    hud::HudObject object;
    object.StartOneShotFade(period);
    EXPECT_FALSE(object.IsFading()) << period;
    Step(object, 3);
    EXPECT_TRUE(object.visible);
    EXPECT_EQ(object.alpha, 255);
  }
}

TEST(HudObject, AFadeCycleRisesHoldsFallsAndThenHidesTheObject) {
  hud::HudObject object;
  object.visible = false;
  object.StartFadeCycle(4.0f, 2.0f, 4.0f, 0.0f);
  EXPECT_TRUE(object.visible);
  // The alpha each update sets, the cycle's time running from 0 by 1 frame.
  const int expected[] = {0, 63, 127, 191, 255, 255, 255, 191, 127, 63};
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_TRUE(object.visible) << frame;
    object.Update(1.0f);
    EXPECT_EQ(object.alpha, expected[frame]) << frame;
  }
  EXPECT_FALSE(object.visible) << "the cycle's end hides the object";
  EXPECT_FALSE(object.IsFadeCycleActive());
}

TEST(HudObject, AFadeCycleRisesToTheObjectsOwnAlpha) {
  hud::HudObject object;
  object.alpha = 128;
  object.StartFadeCycle(2.0f, 1.0f, 2.0f, 0.0f);
  const int expected[] = {0, 64, 128, 128, 64};
  for (int frame = 0; frame < 5; ++frame) {
    object.Update(1.0f);
    EXPECT_EQ(object.alpha, expected[frame]) << frame;
  }
  EXPECT_FALSE(object.IsFadeCycleActive());
}

TEST(HudObject, AFadeCycleCountsBadPhasesAsNoneAndWaitsForABlinkingFade) {
  hud::HudObject object;
  object.StartFadeCycle(std::nanf(""), -3.0f, 2.0f, std::numeric_limits<float>::infinity());
  EXPECT_EQ(object.FadeCycleLength(), 2.0f);
  Step(object, 2);
  EXPECT_FALSE(object.visible) << "a cycle of bad phases still ends";

  hud::HudObject blinking;
  blinking.StartBlinkingFade(3.0f, -1);
  blinking.StartFadeCycle(1.0f, 1.0f, 1.0f, 0.0f);
  Step(blinking, 10);
  EXPECT_TRUE(blinking.IsFadeCycleActive()) << "the cycle does not run while the blink does";
  EXPECT_EQ(blinking.fadeCycleTime, 0.0f);
}

TEST(HudManager, TheLayerFindsItsObjectsByIdAndRunsTheirFades) {
  HudManager layer;
  EXPECT_EQ(layer.GetObject(0x1234), nullptr);
  EXPECT_EQ(layer.Add(0), nullptr);
  hud::HudObject* icon = layer.Add(0x1234);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(layer.Add(0x1234), icon) << "one object an id";
  EXPECT_EQ(layer.GetObject(0x1234), icon);
  icon->StartOneShotFade(2.0f);
  layer.Update(1.0f);
  layer.Update(1.0f);
  layer.Update(1.0f);
  EXPECT_FALSE(icon->visible);
  for (uint32_t id = 1; layer.GetNumObjects() < HudManager::kMaxObjects; ++id) ASSERT_NE(layer.Add(id), nullptr);
  EXPECT_EQ(layer.Add(0x9999), nullptr) << "a full layer";
  layer.ClearObjects();
  EXPECT_EQ(layer.GetObject(0x1234), nullptr);
}

}  // namespace hud_object_test
