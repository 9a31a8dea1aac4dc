// A soldier of the demo level fights from cover, as the game loop runs the level from
// an input file (cover_input.txt): the crate's grenadier, made when the player starts,
// sees the player, walks to the cover on the crate's north side, crouches behind it and
// throws grenades from there at the player's side (the player, or the squad mate who
// walks up with him and stands nearer the crate); the player then hides behind the
// crate. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/tactics/CoverPointTactic.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "anim/Choreographer.h"
#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CBulletFactory.h"
#include "objects/CSoldierObject.h"
#include "player/Player/Player.h"
#include "player/Player/TargetablePlayerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_cover_test {
namespace {

// Where the crate's north cover (CrateCoverNorth) stands.
const CVector3 kCoverPosition(10.0f, 11.8f, 0.0f);

struct CoverFrame {
  CVector3 playerPosition;
  float playerHealth = 0.0f;
  CVector3 soldierPosition;
  float soldierHealth = 0.0f;
  bool inCoverRig = false;  // he holds the crate's north cover
  uint32_t corePose = 0;
  uint32_t activity = 0;   // the cover tactic's last activity; 0 when the record is not its
  int liveGrenades = 0;     // thrown weapons in flight or lying live
  bool targetsPlayersSide = false;  // his enemy is the player or an Allied soldier
};

std::vector<CoverFrame> Play(int frames) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/cover_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  CSoldierObject* grenadier = testsupport::CreateLevelSoldier("CrateGrenadier");
  EXPECT_NE(grenadier, nullptr);
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<CoverFrame> run;
  for (int frame = 0; frame < frames && grenadier != nullptr; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    CoverFrame now;
    now.playerPosition = player->GetPosition();
    now.playerHealth = player->GetHealth();
    SoldierAI& agent = grenadier->GetAgent();
    now.soldierHealth = agent.GetHealthController().GetHealth();
    if (now.soldierHealth <= 0.0f) {
      run.push_back(now);
      break;  // his body fades and goes
    }
    now.soldierPosition = grenadier->GetPosition();
    const AI::RuntimeRig::IRigInstance* rig = agent.GetRigController().GetRig();
    if (rig != nullptr) {
      CVector3 at;
      rig->GetPosition(at);
      now.inCoverRig = at.DistanceSquaredXY(kCoverPosition) < 0.01f;
    }
    now.corePose = grenadier->GetChoreographer().GetCorePose();
    now.activity = agent.GetRequestWord(0) == CoverPointTactic::kRegistryKey ? agent.GetRequestWord(1) : 0;
    now.liveGrenades = CBulletFactory::GetThrownPool().GetUsed();
    const TargetableObject* target = agent.Targeting().GetLastComputedTarget();
    now.targetsPlayersSide = target != nullptr && (dynamic_cast<const TargetablePlayerObject*>(target) != nullptr ||
                                                   target->GetTargetTeam() == TargetableObject::kAllied);
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<CoverFrame>& a, const std::vector<CoverFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const CoverFrame& x = a[i];
    const CoverFrame& y = b[i];
    if (std::memcmp(&x.playerPosition, &y.playerPosition, sizeof(CVector3)) != 0 ||
        std::memcmp(&x.soldierPosition, &y.soldierPosition, sizeof(CVector3)) != 0 ||
        x.playerHealth != y.playerHealth || x.soldierHealth != y.soldierHealth || x.inCoverRig != y.inCoverRig ||
        x.corePose != y.corePose || x.activity != y.activity || x.liveGrenades != y.liveGrenades ||
        x.targetsPlayersSide != y.targetsPlayersSide) {
      return false;
    }
  }
  return true;
}

TEST(DemoCover, ASoldierTakesCoverAndThrowsAGrenadeAtThePlayersSideFromItTwiceAlike) {
  constexpr int kFrames = 900;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<CoverFrame> run = Play(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // He reaches the cover and crouches there in its pose.
  int coverFrame = -1;
  for (size_t frame = 0; frame < run.size() && coverFrame < 0; ++frame) {
    if (run[frame].inCoverRig && run[frame].corePose == 801) coverFrame = static_cast<int>(frame);
  }
  ASSERT_GE(coverFrame, 0) << "the grenadier never held the cover's pose";
  EXPECT_NEAR(run[coverFrame].soldierPosition.x, kCoverPosition.x, 1.2f);
  EXPECT_NEAR(run[coverFrame].soldierPosition.y, kCoverPosition.y, 1.2f);
  // From the cover he throws a grenade at the player's side: a thrown weapon goes live
  // while he is throwing (the player throws none).
  int throwFrame = -1;
  for (size_t frame = static_cast<size_t>(coverFrame); frame < run.size() && throwFrame < 0; ++frame) {
    if (run[frame].liveGrenades > 0 && run[frame].inCoverRig && run[frame].targetsPlayersSide &&
        run[frame].activity == CoverPointTactic::kActivityThrowing) {
      throwFrame = static_cast<int>(frame);
    }
  }
  EXPECT_GE(throwFrame, 0) << "no grenade was thrown from the cover";
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Play(kFrames), run)) << "the second run differs";
}

}  // namespace
}  // namespace demo_cover_test
