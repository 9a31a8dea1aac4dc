// The rally meter's award indicators: an award starts its indicator (awards 2 to 5
// award 0's too), a second award while it shows plays again right after with the short
// timer, and an indicator fades and slides from the start while its timer runs down.

#include <gtest/gtest.h>

#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/Meters.h"
#include "ui/hud/RallyMeter.h"
#include "ui/hud/SpriteObject.h"

namespace rally_meter_test {

using Rally = hud::RallyMeter;

// A display whose main layer holds the indicators' objects (20 x 10 each) and the meter
// with its bar.
class RallyIndicators : public testing::Test {
 protected:
  void SetUp() override {
    savedHud_ = CHeadsUpDisplay::sm_pActiveHUD;
    CHeadsUpDisplay::sm_pActiveHUD = &hud_;
    HudManager& main = hud_.GetMainManager();
    for (int type = 1; type < Rally::kAwardTypes; ++type) {
      auto* object = new SpriteObject(static_cast<int>(Rally::kIndicatorIds[type]));
      object->SetSize(20, 10);
      main.Add(object, HudManager::kModeNormal);
    }
    meter_ = new Rally(1);
    main.Add(meter_, HudManager::kModeNormal);
    meter_->SetMeter(new hud::Meter(2, 1.0f), main);
    meter_->SetAwardIndicators(CVector3{100.0f, 50.0f, 0.0f}, CVector3{0.0f, -40.0f, 0.0f});
    meter_->SetupRallyAwardIndicators();
  }
  void TearDown() override {
    for (int layer = 0; layer < CHeadsUpDisplay::kLayerCount; ++layer) {
      hud_.GetManager(static_cast<CHeadsUpDisplay::Layer>(layer)).ClearObjects();
    }
    CHeadsUpDisplay::sm_pActiveHUD = savedHud_;
  }
  const hud::RallyAwardIndicator& Indicator(int type) const { return meter_->GetIndicator(type); }

  CHeadsUpDisplay hud_;
  CHeadsUpDisplay* savedHud_ = nullptr;
  Rally* meter_ = nullptr;
};

TEST_F(RallyIndicators, AnAwardOfTypeThreeStartsItselfAndTypeZeroAndPlaysAgainAfterARepeat) {
  meter_->TriggerRallyAwardIndicator(3);
  EXPECT_TRUE(Indicator(3).m_active);
  EXPECT_TRUE(Indicator(0).m_active);
  EXPECT_FLOAT_EQ(Indicator(3).m_timer, 5.0f);
  EXPECT_EQ(Indicator(3).m_object->m_width, 25.0f);  // 20 x 1.25
  EXPECT_EQ(Indicator(3).m_object->m_color.a, 0);
  meter_->TriggerRallyAwardIndicator(3);
  EXPECT_EQ(Indicator(3).m_repeats, 1);
  // 5 / 2.75 seconds run the timer out; the next update plays it again.
  meter_->UpdateRallyAwardIndicators(2.0f);
  EXPECT_EQ(Indicator(3).m_object->m_color.a, 255);
  meter_->UpdateRallyAwardIndicators(0.01f);
  EXPECT_TRUE(Indicator(3).m_active);
  EXPECT_FLOAT_EQ(Indicator(3).m_timer, 1.25f);
  EXPECT_EQ(Indicator(3).m_repeats, 0);
  meter_->UpdateRallyAwardIndicators(1.0f);
  meter_->UpdateRallyAwardIndicators(0.01f);
  EXPECT_FALSE(Indicator(3).m_active);
}

TEST_F(RallyIndicators, AnIndicatorFadesAndSlidesFromTheStartAsItsTimerRunsDown) {
  meter_->TriggerRallyAwardIndicator(7);
  EXPECT_EQ(Indicator(7).m_object->m_width, 35.0f);  // 20 x 1.75
  meter_->UpdateRallyAwardIndicators(4.5f / 2.75f);  // timer 0.5
  EXPECT_EQ(Indicator(7).m_object->m_color.a, 127);
  EXPECT_FLOAT_EQ(Indicator(7).m_object->m_offset.x, 100.0f);
  EXPECT_NEAR(Indicator(7).m_object->m_offset.y, 30.0f, 1e-3f);
}

TEST_F(RallyIndicators, AnAwardOutsideTheTypesDoesNothing) {
  meter_->TriggerRallyAwardIndicator(10);
  meter_->TriggerRallyAwardIndicator(-1);
  for (int type = 0; type < Rally::kAwardTypes; ++type) EXPECT_FALSE(Indicator(type).m_active) << type;
}

}  // namespace rally_meter_test
