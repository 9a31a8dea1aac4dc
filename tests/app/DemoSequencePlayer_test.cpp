// Level 2_1's sequences that act on the player, as the game loop runs the level: the
// player, set down in a sequence trigger's volume east of the start, sets off its
// sequence once. The shell burst locks him with his weapon lowered out of view and the
// letterbox closing in, switches the HUD off, shell shocks him and makes him
// invincible, and a second and a half later gives him back his HUD, his controls and
// his weapon. The jump drill holds his view in free look and, half a second later,
// hands him his parachute for the drop. The mine kills him. The deserter's way out
// ends the level as failed two seconds on, the screen fading out to black meanwhile
// and the player invincible. The lookout lifts him onto its post, slows the game for a
// moment and turns his view to the watch mark, then gives the view back and lets him
// down. Two runs of a place give the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/MathRandom.h"
#include "effects/CFader.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CScene.h"
#include "script/services/SlowMotion.h"
#include "script/sequences/GagPlayerActions.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/CStaticScreen.h"
#include "tests/support/FirstFrame.h"

namespace demo_sequence_player_test {
namespace {

constexpr int kPoseFrame = 10;
constexpr int kFrames = 140;
// The deserter's run stops before the level's end, two seconds after the arrival.
constexpr int kDesertionFrames = 50;
// The sequence triggers' places (level.txt).
const CVector3 kShellBurst(95.0f, 10.0f, 0.0f);
const CVector3 kJumpDrill(105.0f, 10.0f, 0.0f);
const CVector3 kMine(105.0f, 0.0f, 0.0f);
const CVector3 kDesertion(105.0f, -10.0f, 0.0f);
const CVector3 kLookout(95.0f, -10.0f, 0.0f);

struct Frame {
  bool locked = false;
  bool weaponLowered = false;
  bool letterBoxOpen = false;
  bool letterBoxShowing = false;  // the bars show (moving or held)
  bool hudDrawn = false;
  bool shellShocked = false;
  bool invincible = false;
  int viewMode = 0;
  bool inAirDrop = false;
  float health = 0.0f;
  bool dying = false;
  float endTimer = 0.0f;
  int cover = 0;  // the fader's cover alpha
  bool attached = false;  // hanging from a scene node other than the root
  float timeScale = 1.0f;
  bool operator==(const Frame&) const = default;
};

bool InAirDrop(Player& player) {
  PlayerState* state = PlayerState::Of(player);
  if (state == nullptr) return false;
  const uint32_t id = state->GetCurrentStateId();
  return id == PlayerState::AirDropSetupId() || id == PlayerState::AirDropSwitchToParachuteId() ||
         id == PlayerState::AirDropControlledFallId();
}

Frame Sample(Player& player) {
  Frame sample;
  sample.locked = player.IsEnabled(PlayerRestriction::kFirstLock);
  const PlayerWeaponObject* model = player.GetCurrentPlayerWeapon();
  sample.weaponLowered = model != nullptr && model->HasStateFlag(PlayerWeaponObject::kLoweredFlag);
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) {
    sample.letterBoxOpen = hud->GetLetterBox().IsOpen();
    sample.letterBoxShowing = hud->GetLetterBox().IsShowing();
    sample.hudDrawn = hud->IsDrawEnabled();
  }
  sample.shellShocked = player.GetShellShockManager().GetState() != ShellShockManager::kInactive;
  sample.invincible = player.IsEnabled(Player::kInvincibleFlag);
  sample.viewMode = player.GetViewMode();
  sample.inAirDrop = InAirDrop(player);
  sample.health = player.GetHealth();
  sample.dying = player.IsDying();
  sample.endTimer = Game::s_Game.gameFlow.endTimer;
  sample.cover = CFader::GetCover().a;
  const SceneNode* parent = player.GetParent();
  sample.attached = parent != nullptr && parent != &CScene::g_scene.GetRoot();
  sample.timeScale = g_slowQorCrntScalar;
  return sample;
}

// The player is set down at the place from kPoseFrame on, every frame, or once.
std::vector<Frame> StepInto(const CVector3& place, int frameCount = kFrames, bool holdThere = true) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  // The fader as a fresh program has it: the level flow's own fade from black at the
  // start of play does not cover the sequence's.
  CFader::Reset();
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<Frame> frames;
  for (int frame = 0; frame < frameCount; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    const bool pose = holdThere ? frame >= kPoseFrame : frame == kPoseFrame;
    if (pose && !player->IsDying()) kestrel::test::PoseAvatar(*player, place, 0.0f);
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    frames.push_back(Sample(*player));
  }
  // The level's delayed end is not left running into the next level.
  Game::s_Game.gameFlow.ResetGameFlow();
  kestrel::test::EndLevelPlayedFromInput();
  CFader::Reset();
  return frames;
}

using testsupport::FirstFrame;

// The frame the sequence started in (the first where `started` holds), which must
// come with the player's arrival.
template <class Test>
int Started(const std::vector<Frame>& frames, Test started) {
  const int frame = FirstFrame(frames, kPoseFrame, started);
  EXPECT_GE(frame, kPoseFrame);
  EXPECT_LE(frame, kPoseFrame + 3);
  return frame;
}

TEST(DemoSequencePlayer, TheShellBurstLocksAndShocksThePlayerWithoutHudOrWeaponThenLetsHimGo) {
  const std::vector<Frame> frames = StepInto(kShellBurst);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  const Frame& before = frames[kPoseFrame - 1];
  EXPECT_FALSE(before.locked);
  EXPECT_FALSE(before.weaponLowered);
  EXPECT_FALSE(before.letterBoxOpen);
  EXPECT_TRUE(before.hudDrawn);
  EXPECT_FALSE(before.shellShocked);
  EXPECT_FALSE(before.invincible);

  const int started = Started(frames, [](const Frame& f) { return f.locked; });
  ASSERT_GE(started, 0);
  const Frame& first = frames[started];
  EXPECT_TRUE(first.weaponLowered);
  EXPECT_TRUE(first.letterBoxOpen);
  EXPECT_FALSE(first.hudDrawn);
  EXPECT_TRUE(first.letterBoxShowing);
  EXPECT_TRUE(first.shellShocked);
  EXPECT_TRUE(first.invincible);

  // A second and a half on (a frame of play is two ticks of the game's clock): the
  // HUD, the controls and the weapon come back together; the invincibility of three
  // seconds lasts.
  const int freed = FirstFrame(frames, started, [](const Frame& f) { return !f.locked; });
  ASSERT_GT(freed, started);
  EXPECT_NEAR(freed - started, 45, 1);
  EXPECT_FALSE(frames[freed].weaponLowered);
  EXPECT_FALSE(frames[freed].letterBoxOpen);
  EXPECT_TRUE(frames[freed].invincible);
  // The letterbox's bars slide out after the release; the HUD draws again once they
  // are gone, and stays drawn.
  EXPECT_TRUE(frames[freed].letterBoxShowing);
  EXPECT_FALSE(frames[freed].hudDrawn);
  const int hudBack = FirstFrame(frames, freed, [](const Frame& f) { return f.hudDrawn; });
  ASSERT_GT(hudBack, freed);
  EXPECT_FALSE(frames[hudBack].letterBoxShowing);
  EXPECT_TRUE(frames[hudBack - 1].letterBoxShowing);
  EXPECT_TRUE(frames.back().hudDrawn);

  EXPECT_TRUE(frames == StepInto(kShellBurst));
}

TEST(DemoSequencePlayer, TheJumpDrillHoldsTheViewInFreeLookThenHandsThePlayerHisParachute) {
  const std::vector<Frame> frames = StepInto(kJumpDrill);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  EXPECT_NE(frames[kPoseFrame - 1].viewMode, Player::kViewLockedFreeLook);
  EXPECT_FALSE(frames[kPoseFrame - 1].inAirDrop);
  const int started = Started(frames, [](const Frame& f) { return f.viewMode == Player::kViewLockedFreeLook; });
  ASSERT_GE(started, 0);
  EXPECT_FALSE(frames[started].inAirDrop);
  const int dropped = FirstFrame(frames, started, [](const Frame& f) { return f.inAirDrop; });
  ASSERT_GT(dropped, started);
  EXPECT_NEAR(dropped - started, 15, 1);
  EXPECT_EQ(frames[dropped].viewMode, Player::kViewLockedFreeLook);

  EXPECT_TRUE(frames == StepInto(kJumpDrill));
}

TEST(DemoSequencePlayer, TheMineKillsThePlayer) {
  const std::vector<Frame> frames = StepInto(kMine);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  EXPECT_GT(frames[kPoseFrame - 1].health, 0.0f);
  const int killed = Started(frames, [](const Frame& f) { return f.dying; });
  ASSERT_GE(killed, 0);
  EXPECT_LE(frames[killed].health, 0.0f);
  EXPECT_TRUE(frames.back().dying);
}

TEST(DemoSequencePlayer, TheDesertersWayOutFailsTheLevelTwoSecondsOnAndFadesToBlack) {
  const std::vector<Frame> frames = StepInto(kDesertion, kDesertionFrames);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kDesertionFrames));
  EXPECT_EQ(frames[kPoseFrame - 1].endTimer, 0.0f);
  EXPECT_FALSE(frames[kPoseFrame - 1].invincible);
  const int ending = Started(frames, [](const Frame& f) { return f.endTimer > 0.0f; });
  ASSERT_GE(ending, 0);
  EXPECT_NEAR(frames[ending].endTimer, 2.0f, 0.05f);
  EXPECT_TRUE(frames[ending].invincible);
  // Black rises over the two seconds (the run stops short of the end).
  EXPECT_GT(frames.back().cover, frames[ending].cover);
  EXPECT_LT(frames.back().cover, 255);
  EXPECT_GT(frames.back().endTimer, 0.0f);
  EXPECT_LT(frames.back().endTimer, frames[ending].endTimer);
}

TEST(DemoSequencePlayer, TheLookoutHoldsThePlayerOnItsPostSlowsTheGameAndTurnsHisViewToTheMark) {
  const std::vector<Frame> frames = StepInto(kLookout, kFrames, false);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  EXPECT_FALSE(frames[kPoseFrame - 1].attached);
  EXPECT_EQ(frames[kPoseFrame - 1].timeScale, 1.0f);
  const int started = Started(frames, [](const Frame& f) { return f.attached; });
  ASSERT_GE(started, 0);
  EXPECT_TRUE(frames[started].locked);
  EXPECT_EQ(frames[started].viewMode, Player::kViewLookAt);
  // The slow motion ramps down to a quarter, holds, and comes back.
  float slowest = 1.0f;
  for (const Frame& frame : frames) slowest = std::min(slowest, frame.timeScale);
  EXPECT_NEAR(slowest, 0.25f, 0.01f);
  EXPECT_EQ(frames.back().timeScale, 1.0f);
  // Once the look has rested on the mark the view comes back, and half a second later
  // he is let down, free to move.
  const int down = FirstFrame(frames, started, [](const Frame& f) { return !f.attached; });
  ASSERT_GT(down, started);
  EXPECT_NE(frames[down].viewMode, Player::kViewLookAt);
  EXPECT_FALSE(frames[down].locked);
  EXPECT_TRUE(frames[down - 1].attached);

  EXPECT_TRUE(frames == StepInto(kLookout, kFrames, false));
}

}  // namespace
}  // namespace demo_sequence_player_test
