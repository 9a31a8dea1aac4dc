// What the player's view shows of its state: the default turn limits, and the
// low-health bloom and blur pushed on the player's view and popped at normal health.
#include <gtest/gtest.h>

#include <memory>

#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "game/Services.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerLevelDataFields.h"

namespace {

namespace Field = PlayerLevelDataField;

// The level's low-health settings: a bloom of intensity 40 in grey, a blur of strength
// 200 in a drained brown.
int32_t LowHealthLevelInt(uint32_t id) {
  if (id == Field::kLowHealthBloomIntensity) return 40;
  if (id == Field::kLowHealthBloomColour[0] || id == Field::kLowHealthBloomColour[1] ||
      id == Field::kLowHealthBloomColour[2]) {
    return 128;
  }
  if (id == Field::kLowHealthBloomLevel) return 2;
  if (id == Field::kLowHealthBlurStrength) return 200;
  if (id == Field::kLowHealthBlurColour[0]) return 90;
  if (id == Field::kLowHealthBlurColour[1]) return 70;
  if (id == Field::kLowHealthBlurColour[2]) return 50;
  if (id == Field::kLowHealthBlurOption) return 6;
  if (id == Field::kLowHealthBlurSwitches[0]) return 1;
  return 0;
}
float LowHealthLevelFloat(uint32_t id) { return id == Field::kLowHealthBlurAmount ? 0.02f : 0.0f; }

class PlayerViewEffects : public testing::Test {
 protected:
  void SetUp() override {
    savedInt_ = kestrel::game::g_services.levelDataInt;
    savedFloat_ = kestrel::game::g_services.levelDataFloat;
    kestrel::game::g_services.levelDataInt = LowHealthLevelInt;
    kestrel::game::g_services.levelDataFloat = LowHealthLevelFloat;
    // The filters' stacks start empty, whatever a test before left on them.
    CBloomFilter::GetSingleton()->ResetSettings();
    CBlurFilter::GetSingleton()->ResetSettings();
    player_ = std::make_unique<PlayerSP>();
  }
  void TearDown() override {
    player_.reset();
    CBloomFilter::GetSingleton()->ResetSettings();
    CBloomFilter::GetSingleton()->m_applyLast = 0;
    CBlurFilter::GetSingleton()->ResetSettings();
    kestrel::game::g_services.levelDataInt = savedInt_;
    kestrel::game::g_services.levelDataFloat = savedFloat_;
  }
  static int BloomDepth() { return CBloomFilter::GetSingleton()->GetDepth(0); }
  static int BlurDepth() { return CBlurFilter::GetSingleton()->GetDepth(0); }

  int32_t (*savedInt_)(uint32_t) = nullptr;
  float (*savedFloat_)(uint32_t) = nullptr;
  std::unique_ptr<PlayerSP> player_;
};

TEST_F(PlayerViewEffects, TheDefaultTurnLimitsAreEightyFiveDegreesOfPitchAndNoYawLimit) {
  player_->SetTurnLimitX(-0.2f, 0.3f);
  player_->SetTurnLimitZ(-1.0f, 1.0f);
  player_->ResetDefaultTurnLimitX();
  player_->ResetDefaultTurnLimitZ();
  EXPECT_TRUE(player_->IsPitchLimitOn());
  EXPECT_FLOAT_EQ(player_->GetPitchLimitLow(), -1.4835298f);
  EXPECT_FLOAT_EQ(player_->GetPitchLimitHigh(), 1.4835298f);
  EXPECT_FALSE(player_->IsTurnLimitOn());
}

TEST_F(PlayerViewEffects, LowHealthBloomsAndBlursInTheLevelsColoursAndNormalHealthPopsThem) {
  player_->Health().OnTransitionToLowHealthState1();
  EXPECT_TRUE(player_->Health().AreLowHealthEffectsActive());
  EXPECT_EQ(BloomDepth(), 1);
  const CBloomFilter::Setting& bloom = CBloomFilter::GetSingleton()->GetTop(0);
  EXPECT_EQ(bloom.intensity, 40);
  EXPECT_EQ(bloom.level, 2);
  EXPECT_EQ(bloom.colour.g, 128);
  EXPECT_EQ(BlurDepth(), 1);
  const CBlurFilter::Setting& blur = CBlurFilter::GetSingleton()->GetTop(0);
  EXPECT_EQ(blur.strength, 120);  // 0.6 of the level's strength in state 1
  EXPECT_EQ(blur.colour.r, 90);
  EXPECT_EQ(blur.colour.b, 50);
  EXPECT_EQ(blur.passes, 6);
  EXPECT_FLOAT_EQ(blur.passStep, 0.02f);
  EXPECT_TRUE(blur.outward);
  EXPECT_FALSE(blur.additive);

  // State 2 replaces the blur level with the full one and pushes no second bloom.
  player_->Health().OnTransitionToLowHealthState2();
  EXPECT_EQ(BloomDepth(), 1);
  EXPECT_EQ(BlurDepth(), 1);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetTop(0).strength, 200);
  player_->Health().OnTransitionToLowHealthState1();
  EXPECT_EQ(BlurDepth(), 1);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetTop(0).strength, 120);

  player_->Health().OnTransitionToNormalHealthState();
  EXPECT_FALSE(player_->Health().AreLowHealthEffectsActive());
  EXPECT_EQ(BloomDepth(), 0);
  EXPECT_EQ(BlurDepth(), 0);
  player_->Health().RemoveLowHealthEffects();  // nothing left to pop
  EXPECT_EQ(BlurDepth(), 0);
}

TEST_F(PlayerViewEffects, RepeatedLowHealthCallsHoldOneBlurLevelAndLeaveNoneBehind) {
  // The health code calls the transition at every change in the band (each frame of
  // regeneration): one level is held, which leaves room for shell shock's blur.
  for (int i = 0; i < 5; ++i) player_->Health().OnTransitionToLowHealthState1();
  EXPECT_EQ(BlurDepth(), 1);
  player_->Health().OnTransitionToNormalHealthState();
  EXPECT_EQ(BlurDepth(), 0);
  EXPECT_EQ(BloomDepth(), 0);
}

TEST_F(PlayerViewEffects, AFullBloomStackIsNotPoppedByTheEffects) {
  CBloomFilter& bloom = *CBloomFilter::GetSingleton();
  ASSERT_TRUE(bloom.Set(0, 1, CColor{}, 0, 0, true));
  ASSERT_TRUE(bloom.Set(0, 2, CColor{}, 0, 0, true));
  player_->Health().OnTransitionToLowHealthState2();
  player_->Health().RemoveLowHealthEffects();
  EXPECT_EQ(BloomDepth(), 2);
  EXPECT_EQ(bloom.GetTop(0).intensity, 2);
}

}  // namespace
