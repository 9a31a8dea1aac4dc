// A sequence frees the player from the demo level's mounted gun: the player walks onto
// the southern strip's platform, mans the gun and holds its trigger (mmg_input.txt);
// the sequence's action then stops the gun firing, asks the gun's point to let him
// dismount and holds the sequence for 2.5 frames; he stands behind the gun with the
// rifle back in hand. Without a mounted gun in hand the action neither acts nor
// blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMatrix.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CWeapon.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/Player.h"
#include "player/PlayerWeaponObject.h"
#include "scene/WeaponClass.h"
#include "script/CScriptedGag.h"
#include "script/GagPlayerActions.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace sequence_frees_gunner_test {
namespace {

namespace wpad = kestrel::wpad;

// Mounted by frame 830, the trigger held from 900 to 960 (mmg_input.txt); the file's
// own dismount at 1000 is not reached.
constexpr int kMountedFrame = 830;
constexpr int kFiringFrame = 930;
constexpr int kFrames = 990;

// The sequence's actor: records the delay it is asked to wait.
class Actor : public IGagActor {
 public:
  void StopGag() override { EndGag(); }
  IEventReceiver* GetEventReceiver() override { return nullptr; }
  void GetPosition(CVector3& position) override { position = CVector3(0.0f, 0.0f, 0.0f); }
  void GetMatrix(CMatrix& m) override { m = CMatrix(true); }
  void NextActionDelayed(float delay) override { delays.push_back(delay); }
  std::vector<float> delays;
};

struct GunnerRun {
  bool carriedOnWithRifle = false;  // the action let the sequence on while the rifle was in hand
  bool carriedOnWhileMounted = true;
  std::vector<float> delays;
  bool firingBefore = false;
  bool firingAfter = true;
  bool mountedAfter = true;  // some frames after the action
  uint32_t heldClassAfter = 0;
};

bool Mounted(const Player& player) { return player.IsEnabled(IAvatarContext::kMountedGunFlag); }

GunnerRun FreeTheGunner() {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/mmg_input.txt", &changes, &error)) << error;
  kestrel::test::FramedInputFile remote(std::move(changes));
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  ActionDetachPlayerFromMMG action;
  Actor actor;
  GunnerRun run;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == kMountedFrame - 100) {
      bool carryOn = true;
      action.StartAction(actor, carryOn);
      run.carriedOnWithRifle = carryOn;
    }
    if (frame == kFiringFrame) {
      EXPECT_TRUE(Mounted(*player));
      CWeapon* gun = player->GetCurrentWeapon();
      run.firingBefore = gun != nullptr && gun->IsFiring();
      bool carryOn = true;
      action.StartAction(actor, carryOn);
      run.carriedOnWhileMounted = carryOn;
      run.firingAfter = gun != nullptr && gun->IsFiring();
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
  }
  if (const Player* player = kestrel::test::LocalPlayerOfPort(0)) {
    run.mountedAfter = Mounted(*player);
    const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
    run.heldClassAfter = model != nullptr ? model->GetWeaponTypeCrc() : 0;
  }
  run.delays = actor.delays;
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(SequenceFreesGunner, TheActionStopsTheGunAndTheGunnerLeavesItWhileTheSequenceWaits) {
  kestrel::test::StartProgramOnDemoDisc();
  const GunnerRun run = FreeTheGunner();
  EXPECT_TRUE(run.carriedOnWithRifle) << "no mounted gun in hand: no block";
  EXPECT_TRUE(run.firingBefore);
  EXPECT_FALSE(run.firingAfter);
  EXPECT_FALSE(run.carriedOnWhileMounted);
  EXPECT_EQ(run.delays, std::vector<float>{ActionDetachPlayerFromMMG::kDismountFrames});
  EXPECT_FALSE(run.mountedAfter) << "the gunner left the gun";
  EXPECT_NE(run.heldClassAfter, 0u);
  EXPECT_NE(run.heldClassAfter, WeaponClass::kMountedMachineGun);
}

}  // namespace
}  // namespace sequence_frees_gunner_test
