// The demo level's scripted places as the game loop runs the level from an input file
// (rigs_input.txt): the bench's rifleman walks to the bench and plays its ambient
// scene, again each time the bench is back, and the lookout on the platform takes the firing position over the southern
// strip and, once the player comes through the doorway below him, pops up and fires
// at him from it. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/tactics/AmbientICSTactic.h"
#include "ai/tactics/DeathFromAboveTactic.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/SoldierAI.h"
#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/Player/TargetablePlayerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_scripted_places_test {
namespace {

using AI::AmbientICSTactic;
using AI::Creative::DeathFromAboveTactic;

struct PlaceFrame {
  CVector3 playerPosition;
  float playerHealth = 0.0f;
  CVector3 lookout;
  uint32_t lookoutRig = 0;       // the type of the rig he holds; 0 for none
  uint32_t lookoutStep = 0;      // the animation of his first action
  int lookoutClip = -1;
  bool lookoutTargetsPlayer = false;
  CVector3 rifleman;
  uint32_t riflemanRig = 0;
  uint32_t riflemanStep = 0;
};

uint32_t HeldRigType(CSoldierObject& soldier) {
  const AI::RuntimeRig::IRigInstance* rig = soldier.GetAgent().GetRigController().GetRig();
  return rig != nullptr ? rig->GetType() : 0;
}

std::vector<PlaceFrame> Play(int frames) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/rigs_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  CSoldierObject* lookout = testsupport::CreateLevelSoldier("RoofLookout");
  CSoldierObject* rifleman = testsupport::CreateLevelSoldier("BenchRifleman");
  EXPECT_NE(lookout, nullptr);
  EXPECT_NE(rifleman, nullptr);
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<PlaceFrame> run;
  for (int frame = 0; frame < frames && lookout != nullptr && rifleman != nullptr; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    PlaceFrame now;
    now.playerPosition = player->GetPosition();
    now.playerHealth = player->GetHealth();
    SoldierAI& watcher = lookout->GetAgent();
    now.lookout = lookout->GetPosition();
    now.lookoutRig = HeldRigType(*lookout);
    now.lookoutStep = watcher.Actions().GetProtocolFromCurrentAction();
    const CWeapon* rifle = lookout->GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
    now.lookoutClip = rifle != nullptr ? rifle->GetClip() : -1;
    now.lookoutTargetsPlayer =
        dynamic_cast<const TargetablePlayerObject*>(watcher.Targeting().GetLastComputedTarget()) != nullptr;
    now.rifleman = rifleman->GetPosition();
    now.riflemanRig = HeldRigType(*rifleman);
    now.riflemanStep = rifleman->GetAgent().Actions().GetProtocolFromCurrentAction();
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<PlaceFrame>& a, const std::vector<PlaceFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const PlaceFrame& x = a[i];
    const PlaceFrame& y = b[i];
    if (std::memcmp(&x.playerPosition, &y.playerPosition, sizeof(CVector3)) != 0 ||
        std::memcmp(&x.lookout, &y.lookout, sizeof(CVector3)) != 0 ||
        std::memcmp(&x.rifleman, &y.rifleman, sizeof(CVector3)) != 0 || x.playerHealth != y.playerHealth ||
        x.lookoutRig != y.lookoutRig || x.lookoutStep != y.lookoutStep || x.lookoutClip != y.lookoutClip ||
        x.lookoutTargetsPlayer != y.lookoutTargetsPlayer || x.riflemanRig != y.riflemanRig ||
        x.riflemanStep != y.riflemanStep) {
      return false;
    }
  }
  return true;
}

// The height of the southern strip's floor.
constexpr float kStripFloor = 0.0f;

TEST(DemoScriptedPlaces, TheBenchsRiflemanPlaysItsSceneAndTheLookoutFiresFromAboveTwiceAlike) {
  constexpr int kFrames = 900;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<PlaceFrame> run = Play(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // The rifleman reaches the bench and plays its scene there.
  int sceneFrames = 0;
  int scenesPlayed = 0;  // the bench is back 2 seconds after each use: he sits again
  // The lookout holds the firing position, pops up at the player below him and fires.
  int positionFrames = 0;
  int popUps = 0;
  int shotsAtPlayer = 0;
  for (size_t frame = 1; frame < run.size(); ++frame) {
    const PlaceFrame& before = run[frame - 1];
    const PlaceFrame& now = run[frame];
    if (now.riflemanRig == AmbientICSTactic::kRigType && now.riflemanStep == AmbientICSTactic::kActionStep) {
      ++sceneFrames;
      if (before.riflemanStep != AmbientICSTactic::kActionStep) ++scenesPlayed;
    }
    if (now.lookoutRig == DeathFromAboveTactic::kRigType) ++positionFrames;
    if (now.lookoutStep == DeathFromAboveTactic::kPopUp && before.lookoutStep != DeathFromAboveTactic::kPopUp) {
      ++popUps;
      // Above the strip's floor (z 0) the player walks on; the player himself may be
      // lifted a little passing over the soldier seated at the bench.
      EXPECT_LT(now.lookout.z - kStripFloor, 3.0f);
      EXPECT_GT(now.lookout.z - kStripFloor, 1.5f) << "he fires from above";
    }
    if (before.lookoutTargetsPlayer && now.lookoutClip >= 0 && now.lookoutClip < before.lookoutClip) {
      shotsAtPlayer += before.lookoutClip - now.lookoutClip;
    }
  }
  EXPECT_GT(sceneFrames, 0) << "the rifleman never played the bench's scene";
  EXPECT_GE(scenesPlayed, 2) << "the rifleman never came back to the bench";
  EXPECT_GT(positionFrames, 0) << "the lookout never took the firing position";
  EXPECT_GT(popUps, 0) << "the lookout never popped up";
  EXPECT_GT(shotsAtPlayer, 0) << "the lookout never fired at the player";
  const std::vector<PlaceFrame> again = Play(kFrames);
  EXPECT_TRUE(SameFrames(run, again)) << "two runs differ";
}

}  // namespace
}  // namespace demo_scripted_places_test
