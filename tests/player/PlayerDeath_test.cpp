// The player's death and return: the death sequence, the respawn at the level's
// player start with full health, the medkits a start gives, the timed look-at and the
// player's own sounds and footsteps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/GameSoundEvents.h"
#include "core/VOP.h"
#include "effects/CFader.h"
#include "objects/EncounterManager.h"
#include "player/Player/ContextSound.h"
#include "player/state/PlayerState.h"
#include "script/match/SpawnPoints.h"
#include "scriptobjects/PlacedTriggers.h"
#include "tests/player/PlayerWorld.h"
#include "tests/support/PlacedObjectsData.h"

namespace {

using playertest::PlayerWorld;

// The level's player start: start 0 for player 0 at (-5, 2, 0) facing -x, giving 5
// medkits; and an arena start 8 east of it, start 1 of the free-for-all team (0) in
// map variation 0.
class PlayerDeath : public PlayerWorld {
 protected:
  // Loading comes before CreateScriptObjects, and the player is reset only after both, so that the
  // starts are there when the reset places him.
  void SetUp() override {
    PlayerWorld::SetUp();
    VOP_startmemory();
    PlacedTriggers::InitClass();
    // Set before the player starts and below the 5 medkits of start 0, so the count the tests read
    // is cut to 3.
    g_playerTuning.maximumCarriedItems = 3;
    // The fourth value is the heading in degrees: the 90 given here is read back as a yaw of
    // 1.5707964 after a respawn.
    objects_.Add("Start", "Player", {"-5", "2", "0", "90", "0x3912017A=int:0", "0x11D3633A=int:0", "0x8E883391=int:5"});
    objects_.Add("Arena", "Player", {"3", "2", "0", "0", "0x3912017A=int:1", "0x11D3633A=int:0", "0x4F64F13B=list:0"});
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
    player_->Reset(Player::kResetLevelStart, 0);
    player_->Init_GameStart();
    Frames(10);
  }
  // The player goes first, while the starts he was placed from still exist, and the base fixture
  // last, the reverse of SetUp.
  void TearDown() override {
    player_.reset();
    ResetPlayerSpawnPoints();
    PlacedTriggers::Shutdown();
    PlayerWorld::TearDown();
  }

  // A member, so the loaded data outlives the triggers: TearDown shuts them down before the
  // fixture's members are destroyed.
  testsupport::PlacedObjectsData objects_;
};

TEST_F(PlayerDeath, TheStartPlacesThePlayerWithFullHealthAndItsMedkitsWithinTheMaximum) {
  EXPECT_NEAR(player_->GetPosition().x, -5.0f, 1e-4f);
  EXPECT_NEAR(player_->GetPosition().y, 2.0f, 1e-4f);
  EXPECT_EQ(player_->GetHealth(), 100.0f);
  EXPECT_EQ(player_->GetMedkitCount(), 3) << "5 given, 3 at most";
  EXPECT_FALSE(player_->IsDying());
}

TEST_F(PlayerDeath, ADeadPlayerRespawnsAtItsStartStandingWithFullHealth) {
  // Crouched and moved from (-5, 2) to (4, -3) before he dies, so the standing stance and the
  // start position found later can only come from the respawn.
  player_->Enable(Player::kCrouchedFlag);
  CMatrix away(true);
  away.SetPos(CVector3(4.0f, -3.0f, 0.0f));
  player_->SetTMLocalToWorld(away);
  Frames(5);
  player_->ModifyHealth(-100.0f);
  // Health 0 alone does not make him dying; the update of the next frame does, so one frame has to
  // run before the check.
  Frames(1);
  ASSERT_TRUE(player_->IsDying());
  EXPECT_EQ(player_->GetViewMode(), Player::kViewDeath);
  EXPECT_NEAR(player_->GetDeathPosition().x, 4.0f, 1e-3f);
  EXPECT_EQ(player_->Health().AreLowHealthEffectsActive(), true);
  // Dying, the player takes no more feedback and no input.
  Frames(3, 1.0f);
  // He is still at the x he died at, which differs from the start's -5, so dying by itself does
  // not bring him back.
  EXPECT_NEAR(player_->GetPosition().x, 4.0f, 1e-3f);

  player_->Respawn();
  EXPECT_FALSE(player_->IsDying());
  EXPECT_EQ(player_->GetHealth(), 100.0f);
  EXPECT_EQ(player_->Health().AreLowHealthEffectsActive(), false);
  EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson);
  EXPECT_EQ(player_->GetStance(), Player::kStanceStanding);
  // Masked, because other flags may be set as well; what counts is that no initial flag is
  // missing.
  EXPECT_EQ(player_->GetFlags() & Player::kInitialFlags, Player::kInitialFlags);
  EXPECT_NEAR(player_->GetPosition().x, -5.0f, 1e-4f);
  EXPECT_NEAR(player_->GetPosition().y, 2.0f, 1e-4f);
  EXPECT_NEAR(player_->GetYaw(), 1.5707964f, 1e-5f);
  // More frames show that the cause of the death is gone too: with health still at 0 the next
  // update would start the death again.
  Frames(10);
  EXPECT_FALSE(player_->IsDying());
  EXPECT_NEAR(player_->GetPosition().x, -5.0f, 1e-3f);
}

// Alone in a free-for-all match the respawn chooses the arena start, the team's last;
// outside a match the player goes back to the start the level placed him at.
TEST_F(PlayerDeath, TheRespawnGoesToTheMatchsChosenStartOrOutsideAMatchToTheLevelsStart) {
  struct Case {
    uint32_t gameFlags;
    // Both starts have y 2, so x alone tells them apart: -5 for the level's start, 3 for the
    // arena's.
    float x;
  } cases[] = {{0, -5.0f}, {SCoreGameSettings::kMultiplayer, 3.0f}};
  for (const Case& c : cases) {
    // The spawn points are reset for each case, so the second choice does not build on the first.
    ResetPlayerSpawnPoints();
    core_.mpGameFlags = c.gameFlags;
    player_->ModifyHealth(-100.0f);
    Frames(1);
    player_->Respawn();
    EXPECT_NEAR(player_->GetPosition().x, c.x, 1e-4f) << c.gameFlags;
    EXPECT_NEAR(player_->GetPosition().y, 2.0f, 1e-4f) << c.gameFlags;
    // Cleared within the loop, so the match flag is not left set for the teardown.
    core_.mpGameFlags = 0;
  }
}

TEST_F(PlayerDeath, ALookAtFollowsItsNodeUntilTheTimeRunsOut) {
  SceneNode target;
  CMatrix place(true);
  place.SetPos(CVector3(1.0f, 5.0f, 0.0f));
  target.SetTMLocalToWorld(place);
  player_->StartLookAtTarget(&target, 10.0f);
  Frames(1);
  // The y of the node, read in the frame; after the node moves, one more frame gives 7, so the
  // node is followed and not just its first place.
  EXPECT_EQ(player_->GetLookAtPoint().y, 5.0f);
  place.SetPos(CVector3(1.0f, 7.0f, 0.0f));
  target.SetTMLocalToWorld(place);
  Frames(1);
  EXPECT_EQ(player_->GetLookAtPoint().y, 7.0f);
  // The time is counted in frames: 10 less the two frames run so far.
  EXPECT_EQ(player_->GetLookAtTime(), 8.0f);
  Frames(8);
  // Eight more frames use up the remaining 8; the check also accepts a count that ends a little
  // below 0.
  EXPECT_LE(player_->GetLookAtTime(), 0.0f);
  // This overload takes a fixed point instead of a node. Stopping sets the time to 0 at once,
  // without a frame and with all 4 still to run.
  player_->StartLookAtTarget(CVector3(0.0f, 0.0f, 3.0f), 4.0f);
  player_->StopLookAtTarget();
  EXPECT_EQ(player_->GetLookAtTime(), 0.0f);
}

TEST_F(PlayerDeath, EachContextSoundPlaysItsFoleyOrAliasOrNothing) {
  struct Case {
    int sound;
    int foleyKind;   // -1: no foley
    uint32_t alias;  // 0: no alias
  } cases[] = {{0, 13, 0},          {5, 18, 0}, {13, 5, 0},  {14, 4, 0},  {6, -1, 0}, {17, -1, 0},
               {7, -1, 0x98466903}, {19, -1, 0x1B22BB19}, {24, -1, 0x888C6F7A}, {27, -1, 0x4F78379A},
               {28, -1, 0},         {-1, -1, 0}};
  for (const Case& c : cases) {
    // The counters are global and keep what earlier tests and cases sent, so each case compares
    // with the values read just before its sound.
    const int foley = OpCodesSoundEvent::GetNumSent();
    const int aliases = SoundAliasEvent::GetNumSent();
    player_->PlaySound(c.sound);
    // A case with an alias must send no foley and the other way round; 6, 17, 28 and -1 must leave
    // both counts as they were.
    EXPECT_EQ(OpCodesSoundEvent::GetNumSent() - foley, c.foleyKind >= 0 ? 1 : 0) << c.sound;
    EXPECT_EQ(SoundAliasEvent::GetNumSent() - aliases, c.alias != 0 ? 1 : 0) << c.sound;
    if (c.foleyKind >= 0) {
      EXPECT_EQ(OpCodesSoundEvent::GetLastSent().opcode, c.foleyKind);
      EXPECT_EQ(OpCodesSoundEvent::GetLastSent().surface, player_->Movement().GetSurfaceType());
    }
    if (c.alias != 0) {
      EXPECT_EQ(SoundAliasEvent::GetLastAlias(), c.alias);
      EXPECT_EQ(SoundAliasEvent::GetLastSceneNode(), player_.get());
    }
  }
  // Nothing is expected of the two stops beyond returning.
  player_->StopSound(ContextSound::kMeleeImpact);
  player_->StopSound(ContextSound::kParachuteOpened);
}

TEST_F(PlayerDeath, AFootstepEveryOneAndAHalfUnitsOnTheGroundHeardOverTheStancesRadius) {
  const CVector3 start = player_->GetFootstepPosition();
  // The distance is measured from the start of the test, not from the last call: going from 1.4 to
  // 1.5 moves the player by 0.1 only.
  auto stepTo = [&](float dx) {
    CMatrix place(true);
    place.SetPos(CVector3(start.x + dx, start.y, start.z));
    player_->SetTMLocalToWorld(place);
    player_->UpdateFootstepSounds(1.0f);
  };
  const int foley = OpCodesSoundEvent::GetNumSent();
  const int notices = AI::EncounterManager::GetNumSoundNotices();
  stepTo(1.4f);
  EXPECT_EQ(OpCodesSoundEvent::GetNumSent(), foley);
  // The step plays on reaching 1.5 exactly, not only beyond it: the start's x of -5 plus 1.5 has
  // no rounding error.
  stepTo(1.5f);
  EXPECT_EQ(OpCodesSoundEvent::GetNumSent(), foley + 1);
  EXPECT_EQ(OpCodesSoundEvent::GetLastSent().opcode, 6) << "standing";
  EXPECT_FLOAT_EQ(OpCodesSoundEvent::GetLastSent().volumeScale, 1.0f);
  EXPECT_FLOAT_EQ(OpCodesSoundEvent::GetLastSent().pitchScale, 0.8f);
  EXPECT_EQ(AI::EncounterManager::GetNumSoundNotices(), notices + 1);
  EXPECT_EQ(AI::EncounterManager::GetLastSoundNotice().radius, g_playerTuning.footstepLoudness[0]);
  // The count restarts where the step played.
  stepTo(2.9f);
  // 2.9 is 1.4 past the step at 1.5, so it is still short of the next one at 3.0.
  EXPECT_EQ(OpCodesSoundEvent::GetNumSent(), foley + 1);
  // Off the ground the count moves on but nothing plays.
  player_->Disable(Player::kSupportedFlag | Player::kProbeSupportFlag);
  stepTo(4.0f);
  // 4.0 is 2.5 past the last step, enough for a sound on the ground; here only the position the
  // next distance is measured from moves.
  EXPECT_EQ(player_->GetFootstepPosition().x, start.x + 4.0f);
  EXPECT_EQ(OpCodesSoundEvent::GetNumSent(), foley + 1);
}

}  // namespace
