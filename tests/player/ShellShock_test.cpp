// Shell shock after a near blast: its active and fading times, the screen effects it
// pushes and pops, its sound and what blocks it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/AudioBus.h"
#include "audio/Music.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/CFader.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "input/ControllerTuning.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerLevelDataFields.h"
#include "player/tuning/PlayerTuning.h"
#include "player/Player/ShellShockManager.h"

namespace {

using Shock = ShellShockManager;

// The level's data as the shock reads it: the bloom byte on or off.
bool g_levelAllowsBloom = true;
// Answers 1 only for the bloom field while the flag is on, and 0 for any other id. It is a plain
// function because the hook is a function pointer, which is why the flag is a global.
int32_t LevelInt(uint32_t id) {
  return id == PlayerLevelDataField::kShellShockBloomAllowed && g_levelAllowsBloom ? 1 : 0;
}

// The settings and the level data hook are in place before the player is made, and he is destroyed
// before they go back. The filters, motion blur, bus and disable switch are global, so TearDown
// clears them whatever state the shock ended in.
class ShellShockTest : public testing::Test {
 protected:
  void SetUp() override {
    savedTuning_ = g_playerTuning;
    savedControllerTuning_ = g_controllerTuning;
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.lockedPort = SCoreGameSettings::kNoLockedPort;
    g_GameSettings.AttachCoreSettings(&core_);
    savedHook_ = kestrel::game::g_services.levelDataInt;
    kestrel::game::g_services.levelDataInt = LevelInt;
    g_levelAllowsBloom = true;
    // The filters' stacks start empty, whatever a test before left on them.
    CBloomFilter::GetSingleton()->ResetSettings();
    CBlurFilter::GetSingleton()->ResetSettings();
    player_ = std::make_unique<PlayerSP>();
  }
  void TearDown() override {
    player_.reset();
    CBloomFilter::GetSingleton()->ResetSettings();
    CBlurFilter::GetSingleton()->ResetSettings();
    MotionBlur::StopFrameBlur();
    DeactivateBus(Shock::kShellShockBus, Shock::kBusSlot);
    g_bDisableShellShock = 0;
    kestrel::game::g_services.levelDataInt = savedHook_;
    g_GameSettings.AttachCoreSettings(savedCore_);
    g_playerTuning = savedTuning_;
    g_controllerTuning = savedControllerTuning_;
  }

  Shock& shock() { return player_->GetShellShockManager(); }
  // Runs the shock for whole ticks.
  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) shock().Update(1.0f);
  }
  // Both depth helpers read view 0 only; a test with another player index must ask the filter
  // itself.
  static int BloomDepth() { return CBloomFilter::GetSingleton()->GetDepth(0); }
  static int BlurDepth() { return CBlurFilter::GetSingleton()->GetDepth(0); }

  PlayerTuning savedTuning_;
  ControllerTuning savedControllerTuning_;
  SCoreGameSettings* savedCore_ = nullptr;
  SCoreGameSettings core_;
  int32_t (*savedHook_)(uint32_t) = nullptr;
  std::unique_ptr<PlayerSP> player_;
};

TEST_F(ShellShockTest, TypeOneIsOneSecondActiveThenTwoSecondsFadingWithItsSound) {
  // The count of sent events is global and not reset between tests, so only the difference from
  // here means anything.
  const int musicBefore = MUSIC_GetNumSentEvents();
  player_->ActivateShellShock(1, 0.5f);
  EXPECT_EQ(shock().GetState(), Shock::kActive);
  EXPECT_FLOAT_EQ(shock().GetStrength(), 0.5f);
  EXPECT_FLOAT_EQ(shock().GetRemainingTime(), 3.0f);
  EXPECT_EQ(BloomDepth(), 1);
  EXPECT_EQ(BlurDepth(), 1);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetTop(0).strength, 100);
  EXPECT_TRUE(MotionBlur::IsBlurring());
  EXPECT_FLOAT_EQ(MotionBlur::GetFrameBlur().rampIn, 0.5f * 59.94f);
  // Times given in seconds become ticks at 59.94 a second: 3 seconds are 179.82 ticks.
  EXPECT_FLOAT_EQ(MotionBlur::GetFrameBlur().duration, 3.0f * 59.94f);
  EXPECT_TRUE(CFader::GetLastFlash().fullScreen);
  EXPECT_FLOAT_EQ(CFader::GetLastFlash().times[1], 30.0f);
  EXPECT_EQ(GetActiveBus(Shock::kBusSlot), Shock::kShellShockBus);
  EXPECT_EQ(MUSIC_GetLastSentEvent(), 5);

  // 59 ticks are 0.984 seconds and 60 are 1.001, so the one-second active part ends on the 60th.
  // Likewise 179 ticks are 2.986 seconds and 180 are 3.003.
  Run(59);  // 59 ticks: just under a second
  EXPECT_EQ(shock().GetState(), Shock::kActive);
  Run(1);
  EXPECT_EQ(shock().GetState(), Shock::kFading);
  EXPECT_EQ(BloomDepth(), 0);
  EXPECT_EQ(BlurDepth(), 0);
  // Bloom and blur are popped when fading begins, but the motion blur and the sound last until the
  // shock ends.
  EXPECT_TRUE(MotionBlur::IsBlurring());
  EXPECT_EQ(shock().GetSoundState(), Shock::kSoundPlaying);

  Run(119);  // 179 ticks in all: just under three seconds
  EXPECT_EQ(shock().GetState(), Shock::kFading);
  Run(1);
  EXPECT_EQ(shock().GetState(), Shock::kInactive);
  EXPECT_FALSE(MotionBlur::IsBlurring());
  EXPECT_EQ(GetActiveBus(Shock::kBusSlot), 0u);
  EXPECT_EQ(MUSIC_GetLastSentEvent(), 6);
  EXPECT_EQ(MUSIC_GetNumSentEvents(), musicBefore + 2);
  // The cooldown starts when the sound ends and is still whole here: the update that ends the
  // shock takes nothing from it.
  EXPECT_FLOAT_EQ(shock().GetSoundCooldown(), 0.33f);
}

TEST_F(ShellShockTest, AStartWhileActiveOnlyReplacesTypeAndStrengthWhileFadingRestarts) {
  player_->ActivateShellShock(1, 1.0f);
  Run(30);
  const float remaining = shock().GetRemainingTime();
  player_->ActivateShellShock(2, 0.25f);
  EXPECT_EQ(shock().GetType(), Shock::kType2);
  EXPECT_FLOAT_EQ(shock().GetStrength(), 0.25f);
  EXPECT_FLOAT_EQ(shock().GetRemainingTime(), remaining);
  EXPECT_EQ(BlurDepth(), 1);  // nothing pushed again

  // 70 ticks in all are about 1.17 seconds, which leaves some 1.83 of the original 3: the second
  // start did not lengthen the shock.
  Run(40);  // now past the type 1 fade time of 2 s left
  ASSERT_EQ(shock().GetState(), Shock::kFading);
  EXPECT_EQ(BlurDepth(), 0);
  // From fading, a start is a full one: type 2's whole 4 seconds, and a new blur push with its
  // strength of 150 instead of type 1's 100.
  player_->ActivateShellShock(2, 1.0f);
  EXPECT_EQ(shock().GetState(), Shock::kActive);
  EXPECT_FLOAT_EQ(shock().GetRemainingTime(), 4.0f);
  EXPECT_EQ(BlurDepth(), 1);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetTop(0).strength, 150);
}

// Rounding up to whole ticks gives the table's counts: 1.5 x 59.94 = 89.91, so the state changes
// on tick 90, and 59.94 gives tick 60. A fade longer than the duration does not shorten the active
// part.
TEST_F(ShellShockTest, FadeTimesShapeTheActivePart) {
  struct Case {
    float duration, fadeTime;
    int activeTicks;  // ticks until the state leaves active
    Shock::EShellShockState after;
  };
  const Case cases[] = {
      {1.5f, 0.0f, 90, Shock::kInactive},  // no fade: straight to the end, 1.5 s
      {1.0f, 2.0f, 60, Shock::kFading},    // fade above the duration: 1 s active
  };
  for (const Case& c : cases) {
    g_playerTuning.shellShock[0].duration = c.duration;
    g_playerTuning.shellShock[0].fadeTime = c.fadeTime;
    player_->ActivateShellShock(0, 1.0f);
    Run(c.activeTicks - 1);
    EXPECT_EQ(shock().GetState(), Shock::kActive) << c.duration;
    Run(1);
    EXPECT_EQ(shock().GetState(), c.after) << c.duration;
    EXPECT_EQ(BlurDepth(), 0) << c.duration;
    // The second row is still fading here; ending it by hand leaves the shock inactive.
    shock().SetState(Shock::kInactive);
  }
}

TEST_F(ShellShockTest, TypeZeroAndSplitScreenShocksAreSilentAndSplitScreenFlashesOneView) {
  player_->ActivateShellShock(0, 1.0f);
  EXPECT_EQ(shock().GetSoundState(), Shock::kSoundIdle);
  EXPECT_EQ(GetActiveBus(Shock::kBusSlot), 0u);
  // Ended while the player still has index 0, because the effects are stacked per view and the
  // next part moves him to view 1.
  shock().SetState(Shock::kInactive);

  core_.mpGameFlags |= SCoreGameSettings::kMultiplayer;
  core_.mpPlayerCount = 2;
  player_->SetPlayerIndex(1);
  player_->ActivateShellShock(1, 1.0f);
  EXPECT_EQ(shock().GetSoundState(), Shock::kSoundIdle);
  EXPECT_FALSE(CFader::GetLastFlash().fullScreen);
  EXPECT_EQ(CFader::GetLastFlash().index, 1);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(1), 1);
  shock().SetState(Shock::kInactive);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(1), 0);
}

TEST_F(ShellShockTest, AShockWithinTheSoundCooldownStaysSilent) {
  // Half a second is 29.97 ticks, so with no fade the shock ends on tick 30. The cooldown of 0.33
  // seconds is 19.78 ticks, so it needs 20.
  g_playerTuning.shellShock[1].duration = 0.5f;
  g_playerTuning.shellShock[1].fadeTime = 0.0f;
  player_->ActivateShellShock(1, 1.0f);
  Run(30);
  ASSERT_EQ(shock().GetState(), Shock::kInactive);
  Run(10);  // 10 of the 20 cooldown ticks
  player_->ActivateShellShock(1, 1.0f);
  EXPECT_EQ(shock().GetSoundState(), Shock::kSoundEnded);
  // These 30 ticks would use up the remaining cooldown if it also ran during a shock. The state is
  // still ended, so about 10 ticks are left for the inactive updates below.
  Run(30);
  EXPECT_EQ(shock().GetSoundState(), Shock::kSoundEnded);
  Run(11);  // the cooldown runs out in inactive updates only
  EXPECT_EQ(shock().GetSoundState(), Shock::kSoundIdle);
}

TEST_F(ShellShockTest, WithoutTheLevelsBloomByteNoBloomIsPushedOrPopped) {
  // The flag changes after the player was made, so the level's value has to be read when the shock
  // starts.
  g_levelAllowsBloom = false;
  CBloomFilter::GetSingleton()->Set(0, 10, CColor{}, 0, 0, true);  // someone else's bloom
  player_->ActivateShellShock(1, 1.0f);
  EXPECT_FALSE(shock().IsBloomPushed());
  EXPECT_EQ(BloomDepth(), 1);
  // Ending the shock may pop only what it pushed itself; a pop without that check would take the
  // other owner's bloom and leave a depth of 0.
  shock().SetState(Shock::kInactive);
  EXPECT_EQ(BloomDepth(), 1);
}

TEST_F(ShellShockTest, DisabledRefusedTypesAndFullStacksAreHandled) {
  g_bDisableShellShock = 1;
  player_->ActivateShellShock(1, 1.0f);
  EXPECT_EQ(shock().GetState(), Shock::kInactive);
  g_bDisableShellShock = 0;
  // Types 3 and -1 lie just outside the accepted 0 to 2 and leave the shock inactive.
  player_->ActivateShellShock(3, 1.0f);
  player_->ActivateShellShock(-1, 1.0f);
  EXPECT_EQ(shock().GetState(), Shock::kInactive);

  // Both blur levels taken: the shock's push is refused and nothing of it is popped.
  CBlurFilter& blur = *CBlurFilter::GetSingleton();
  ASSERT_TRUE(blur.Set(0, 1, CColor{}, 0, 0.0f, 0, true, true, true, 0.0f, true));
  ASSERT_TRUE(blur.Set(0, 2, CColor{}, 0, 0.0f, 0, true, true, true, 0.0f, true));
  // The shock still starts with the blur stack full, but must remember that its push failed, or
  // its end would pop one of the two entries above.
  player_->ActivateShellShock(1, 1.0f);
  EXPECT_FALSE(shock().IsBlurPushed());
  shock().SetState(Shock::kInactive);
  EXPECT_EQ(BlurDepth(), 2);
}

TEST_F(ShellShockTest, PlayerRestartForcesInactiveAndLeavesEffectsInPlace) {
  player_->ActivateShellShock(1, 1.0f);
  // Init drops the state without the pops that SetState(kInactive) makes, so the blur stays at
  // depth 1 until something resets the filter, here TearDown.
  shock().Init(player_.get());
  EXPECT_EQ(shock().GetState(), Shock::kInactive);
  EXPECT_EQ(BlurDepth(), 1);  // kept, as the reset leaves them
}

}  // namespace
