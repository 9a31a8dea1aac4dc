// The player's health: its floor and maximum, the low-health states, regeneration,
// the heartbeat and breathing, and the death sequence health 0 starts.

#include <gtest/gtest.h>

#include <vector>

#include "audio/GameSoundEvents.h"
#include "effects/CFader.h"
#include "game/SPlayerProfile.h"
#include "objects/EncounterManager.h"
#include "player/state/PlayerState.h"
#include "scene/DamageEvent.h"
#include "tests/player/PlayerWorld.h"

namespace {

using playertest::PlayerWorld;

constexpr uint32_t kHeartbeat = 0xA19425D9;
// The same alias that context sound 24 plays in the death tests.
constexpr uint32_t kBreathing = 0x888C6F7A;

class PlayerHealth : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    StartAt({0.0f, 0.0f, 0.0f});
    // The cheats are global: without the copy put back in TearDown, the god mode a test turns on
    // would reach the tests after it.
    savedCheats_ = g_cheats;
  }
  void TearDown() override {
    g_cheats = savedCheats_;
    player_->Disable(Player::kInvincibleFlag);
    PlayerWorld::TearDown();
  }
  SCheatFlags savedCheats_;
};

// A player that records its hit hooks.
class HookedPlayer : public PlayerSP {
 public:
  // Neither override calls the base class, so a hit on this player leaves only the counts and the
  // lost health to check.
  void HandleHitBy(const DamageEvent&) override { ++hits; }
  void SetAvatarDamageEvent(const DamageEvent&) override { ++events; }
  int hits = 0;
  int events = 0;
};

TEST_F(PlayerHealth, AStartedPlayerHasFullHealthAndHealthStaysWithinFloorAndMaximum) {
  EXPECT_EQ(player_->GetHealth(), 100.0f);
  struct Case {
    bool godMode;
    bool invincible;
    float value;
    float expected;
  } cases[] = {
      {false, false, 150.0f, 100.0f}, {false, false, -20.0f, 0.0f},  {true, false, 0.0f, 5.0f},
      {true, true, 1.0f, 5.0f},       {false, true, 10.0f, 30.0f},   {false, true, 50.0f, 50.0f},
  };
  // The floor of 30 holds only for an invincible player: without the flag -20 becomes 0, with it
  // 10 becomes 30. God mode has its own floor of 5 and goes before it, so with both on a value of
  // 1 becomes 5 and not 30.
  player_->Health().SetFloor(30.0f);
  for (const Case& c : cases) {
    g_cheats.flags[SCheatFlags::kGodMode] = c.godMode ? 1 : 0;
    if (c.invincible) player_->Enable(Player::kInvincibleFlag);
    else player_->Disable(Player::kInvincibleFlag);
    player_->Health().Set(c.value);
    EXPECT_EQ(player_->GetHealth(), c.expected) << c.value;
  }
  // Only a change of the stored value is reported.
  EXPECT_FALSE(player_->Health().Set(50.0f));
  // The last case left 50 stored and the player invincible; 49 is above the floor of 30, so it is
  // stored as given and counts as a change.
  EXPECT_TRUE(player_->Health().Set(49.0f));
}

TEST_F(PlayerHealth, TheShareOfTheMaximumChoosesTheLowHealthState) {
  struct Case {
    float health;
    // Only 0 against not 0 is compared. With a maximum of 100 the effects are on at 84 and off at
    // 85.
    int state;
  } cases[] = {{84.0f, 1}, {40.0f, 1}, {39.9f, 2}, {85.0f, 0}, {60.0f, 1}, {100.0f, 0}};
  for (const Case& c : cases) {
    // ModifyHealth takes a change, not a value, so the first case passes 84 - 100 = -16. The cases
    // go up as well as down, so the effects must also end when health returns.
    player_->ModifyHealth(c.health - player_->GetHealth());
    EXPECT_EQ(player_->Health().AreLowHealthEffectsActive(), c.state != 0) << c.health;
  }
  // With god mode the effects never start, and health stays at 5 or more.
  g_cheats.flags[SCheatFlags::kGodMode] = 1;
  // The result is true because the stored value did change, from 100 to 5, though by less than the
  // 200 asked for.
  EXPECT_TRUE(player_->ModifyHealth(-200.0f));
  EXPECT_EQ(player_->GetHealth(), 5.0f);
  EXPECT_EQ(player_->Health().AreLowHealthEffectsActive(), false);
}

TEST_F(PlayerHealth, DamageStopsASprintAndAChangeOfNothingCallsNoHook) {
  HookedPlayer hooked;
  // This player does not go through the fixture's StartAt, so his health is given here; 10 off it
  // leaves the 90 checked below.
  hooked.Health().Set(100.0f);
  DamageEvent event;
  event.InitializeAsGenericDamage(nullptr, &hooked, 10.0f);
  EXPECT_FALSE(hooked.ModifyHealth(0.0f, event));
  EXPECT_EQ(hooked.hits + hooked.events, 0);
  EXPECT_TRUE(hooked.ModifyHealth(-10.0f, event));
  EXPECT_EQ(hooked.hits, 1);
  EXPECT_EQ(hooked.events, 1);
  EXPECT_EQ(hooked.GetHealth(), 90.0f);

  player_->Enable(Player::kSprintingFlag);
  // No frame runs before the check, so it is the change of health itself that clears the sprint
  // flag.
  player_->ModifyHealth(-1.0f);
  EXPECT_FALSE(player_->IsEnabled(Player::kSprintingFlag));
}

TEST_F(PlayerHealth, RegenerationWaitsForTheDelayAndTellsTheDirectorWhenItStartsLow) {
  // The tuning's delay is 1 second and its rate 1 a second.
  player_->Health().Set(50.0f);
  player_->ResetHealthRegenerateDelay();
  const int before = AI::EncounterManager::GetNumPlayerRegenerations();
  // An update of 1.0 is a frame of 1/59.94 second. After 59 of them about 0.984 of the 1 second
  // has passed, so a little delay is left and health has not moved.
  for (int frame = 0; frame < 59; ++frame) player_->Health().Update(1.0f);
  EXPECT_EQ(player_->GetHealth(), 50.0f);
  EXPECT_GT(player_->Health().GetRegenerateDelay(), 0.0f);
  player_->Health().Update(1.0f);
  // The 60th update passes the end of the delay, 60/59.94 being more than 1; the rest is cut to 0
  // and not kept as a negative delay. The same update already adds its full share of health,
  // 1/59.94.
  EXPECT_EQ(player_->Health().GetRegenerateDelay(), 0.0f);
  EXPECT_EQ(AI::EncounterManager::GetNumPlayerRegenerations(), before + 1);
  EXPECT_NEAR(player_->GetHealth(), 50.0f + 1.0f / 59.94f, 1e-5f);
  // A delay that lands exactly on 0 starts regenerating without the notice.
  g_playerTuning.healthRegenerateDelay = 1.0f / 59.94f;
  player_->ResetHealthRegenerateDelay();
  const float health = player_->GetHealth();
  player_->Health().Update(1.0f);
  EXPECT_EQ(AI::EncounterManager::GetNumPlayerRegenerations(), before + 1);
  EXPECT_GT(player_->GetHealth(), health);
}

TEST_F(PlayerHealth, AtLowHealthAStandingPlayerHearsABeatEvery0Point9SecondsAtPitch0Point9) {
  player_->Health().Set(40.0f);
  // With the rate at 0 health stays at 40 for all 400 frames. Otherwise it would start to climb
  // after the 1 second delay, leave the low share and end the beats partway through.
  g_playerTuning.healthRegenerationRate = 0.0f;
  player_->ResetHealthRegenerateDelay();
  std::vector<int> beats;
  int breaths = 0;
  for (int frame = 1; frame <= 400; ++frame) {
    const int sent = SoundAliasEvent::GetNumSent();
    player_->Health().Update(1.0f);
    // One update can send a heartbeat, a breath or both. Two sounds always count as a beat; a
    // single one is told by its alias. A breath is counted when breathing was the last sound sent.
    const int played = SoundAliasEvent::GetNumSent() - sent;
    const bool breath = played > 0 && SoundAliasEvent::GetLastAlias() == kBreathing;
    breaths += breath ? 1 : 0;
    if (played == 2 || (played == 1 && !breath)) {
      beats.push_back(frame);
      if (played == 1) {
        EXPECT_EQ(SoundAliasEvent::GetLastAlias(), kHeartbeat);
        EXPECT_FLOAT_EQ(SoundAliasEvent::GetLastPitchScale(), 0.9f);
        EXPECT_EQ(SoundAliasEvent::GetLastSceneNode(), player_.get());
      }
    }
  }
  // 0.9 seconds are 0.9 * 59.94 = 53.946 frames. Starting at frame 1, beats 54 frames apart fall
  // on 1, 55, 109 and so on to 379, eight in 400 frames; seven leaves room for rounding.
  ASSERT_GE(beats.size(), 7u);
  EXPECT_EQ(beats[0], 1);
  for (size_t i = 1; i < beats.size(); ++i) EXPECT_NEAR(beats[i] - beats[i - 1], 53.946f, 1.0f) << i;
  // A breath every 30 frames: the integer division gives 13, and one more or less is accepted.
  EXPECT_NEAR(breaths, 400 / 30, 1);
  // Above the low share nothing plays.
  player_->Health().Set(41.0f);
  const int sent = SoundAliasEvent::GetNumSent();
  for (int frame = 0; frame < 100; ++frame) player_->Health().Update(1.0f);
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), sent);
}

TEST_F(PlayerHealth, HealthAtZeroStartsTheDeathSequenceOnce) {
  const int fades = CFader::GetNumCrossFades();
  player_->Health().Set(0.0f);
  // Setting the health only stores it; the sequence starts in the update that finds it at 0.
  player_->Health().Update(1.0f);
  EXPECT_TRUE(player_->IsDying());
  EXPECT_EQ(player_->GetViewMode(), Player::kViewDeath);
  EXPECT_EQ(PlayerState::Of(*player_)->GetCurrentStateId(), PlayerState::DeadId());
  EXPECT_EQ(CFader::GetNumCrossFades(), fades + 1);
  const CFader::CrossFadeRequest& fade = CFader::GetLastCrossFade();
  EXPECT_EQ(fade.from.r, 64);
  EXPECT_EQ(fade.from.a, 32);
  EXPECT_EQ(fade.to.a, 255);
  // 6 seconds in frames: 6 * 59.94 = 359.64.
  EXPECT_FLOAT_EQ(fade.time, 359.64f);
  EXPECT_EQ(fade.mode, 1);
  // Health is still 0 here, so only the dying state keeps this second update from starting another
  // fade.
  player_->Health().Update(1.0f);
  EXPECT_EQ(CFader::GetNumCrossFades(), fades + 1);
}

}  // namespace
