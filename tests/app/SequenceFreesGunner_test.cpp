// The platform gun's jam, a sequence of the demo level, frees the player from the
// mounted gun: the player walks onto the southern strip's platform, mans the gun and
// holds its trigger (mmg_input.txt); the level's GunJam trigger, activated on its
// group, runs its sequence, whose first action stops the gun firing, asks the gun's
// point to let him dismount and holds the sequence for 2.5 ticks before it counts on
// its tally. Once he has let go of the trigger he stands behind the gun with the rifle
// back in hand; while he still holds it the gun's script keeps firing and a firing gun
// cannot be left, so he stays on it. Activated earlier, with the rifle in hand, the
// action neither acts nor blocks: the tally counts in the same frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMatrix.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CWeapon.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/WeaponClass.h"
#include "script/triggers/Counter.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace sequence_frees_gunner_test {
namespace {

namespace wpad = kestrel::wpad;

// Mounted by frame 830, the trigger held from 900 to 960 (mmg_input.txt); the file's
// own dismount at 1000 is not reached. The rifle is in hand 100 frames before.
constexpr int kRifleFrame = 730;
constexpr int kFiringFrame = 930;
constexpr int kLetGoFrame = 970;
constexpr int kFrames = 990;

struct GunnerRun {
  int talliedWithRifle = -1;  // frames from the activation to the tally's count
  int talliedWhileMounted = -1;
  bool firingBefore = false;
  bool firingAfter = true;
  bool mountedAfter = true;  // some frames after the sequence
  uint32_t heldClassAfter = 0;
};

bool Mounted(const Player& player) { return player.IsEnabled(IAvatarContext::kMountedGunFlag); }

int TallyCount() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) != "GunJamTally") continue;
    const Counter* tally = Counter::Of((*trigger)->GetBSObject());
    return tally != nullptr ? tally->GetCount() : -1;
  }
  return -1;
}

void ActivateTheJam() {
  BSSendMessageToGroup(NameCrc("GunJam"), ScriptMessage::kActivate, nullptr, nullptr, nullptr, nullptr);
}

GunnerRun FreeTheGunner(int jamFrame) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/mmg_input.txt", &changes, &error)) << error;
  kestrel::test::FramedInputFile remote(std::move(changes));
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  GunnerRun run;
  int activatedAt = -1;
  int talliesBefore = 0;
  CWeapon* gun = nullptr;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == kRifleFrame || frame == jamFrame) {
      if (frame == jamFrame) {
        EXPECT_TRUE(Mounted(*player));
        gun = player->GetCurrentWeapon();
        run.firingBefore = gun != nullptr && gun->IsFiring();
      }
      activatedAt = frame;
      talliesBefore = TallyCount();
      ActivateTheJam();
      if (frame == jamFrame) run.firingAfter = gun != nullptr && gun->IsFiring();
    }
    if (activatedAt >= 0 && TallyCount() > talliesBefore) {
      (activatedAt == kRifleFrame ? run.talliedWithRifle : run.talliedWhileMounted) = frame - activatedAt;
      activatedAt = -1;
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
  }
  if (const Player* player = kestrel::test::LocalPlayerOfPort(0)) {
    run.mountedAfter = Mounted(*player);
    const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
    run.heldClassAfter = model != nullptr ? model->GetWeaponTypeCrc() : 0;
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(SequenceFreesGunner, TheLevelsJamStopsTheGunAndTheGunnerLeavesItWhileItsSequenceWaits) {
  kestrel::test::StartProgramOnDemoDisc();
  struct Case {
    int jamFrame;
    bool firing;  // the gun fires when the jam comes
    bool leaves;
  };
  const Case cases[] = {{kFiringFrame, true, false}, {kLetGoFrame, false, true}};
  for (const Case& c : cases) {
    const GunnerRun run = FreeTheGunner(c.jamFrame);
    EXPECT_EQ(run.talliedWithRifle, 0) << "no mounted gun in hand: no block";
    EXPECT_EQ(run.firingBefore, c.firing) << c.jamFrame;
    EXPECT_FALSE(run.firingAfter) << c.jamFrame;
    // Held for 2.5 ticks of the game's clock: the tally counts in the second frame of
    // play (two ticks each).
    EXPECT_EQ(run.talliedWhileMounted, 2) << c.jamFrame;
    EXPECT_EQ(run.mountedAfter, !c.leaves) << c.jamFrame;
    EXPECT_NE(run.heldClassAfter, 0u) << c.jamFrame;
    EXPECT_EQ(run.heldClassAfter != WeaponClass::kMountedMachineGun, c.leaves) << c.jamFrame;
  }
}

}  // namespace
}  // namespace sequence_frees_gunner_test
