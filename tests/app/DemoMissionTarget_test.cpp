// Level 2_1's side objective as the program runs the level: given at the start with
// its compass bead at the explosive barrel, it completes when the player's shots blow
// the barrel up (the barrel's blast reaches the objective through the target relay),
// its bead leaves the compass and its entry in the objective list is ticked, while the
// mission's own objectives go on. A checkpoint stored before the blast brings the
// objective back active with its bead and the barrel whole, to be blown up again; one
// stored after it keeps the objective complete. The run is played twice and gives the
// same steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/CheckpointMgr.h"
#include "game/Services.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/level/PlayerObjectives.h"
#include "scene/CScene.h"
#include "script/objectives/MissionObjective.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SoldierTuning.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/Compass.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace demo_mission_target_test {
namespace {

// The objective's entry in the objective list: after the mission's two primaries.
constexpr int kTargetEntry = 3;
constexpr int kWreckedStage = 2;
constexpr int kMostShots = 8;

SmartObject::Instance* Barrel() {
  return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("ExplosiveBarrel"));
}

int BarrelStage() {
  const SmartObject::Instance* barrel = Barrel();
  return barrel != nullptr && barrel->GetDefinition() != nullptr ? barrel->GetDefinition()->IndexOf(barrel->GetState())
                                                                 : -1;
}

TriggerObject* TriggerNamed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return *trigger;
  }
  return nullptr;
}

std::string StateOf(const char* name) {
  const TriggerObject* trigger = TriggerNamed(name);
  const BSObject* object = trigger != nullptr ? trigger->GetBSObject() : nullptr;
  const IEventReceiver* machine = object != nullptr ? object->GetStateMachine(0) : nullptr;
  const char* state = machine != nullptr ? machine->GetStateName() : nullptr;
  return state != nullptr ? state : "none";
}

struct Seen {
  std::string objective, guardObjective;
  int barrelStage = -1;
  bool beadShown = false;  // the objective's bead on the active compass
  int beadKind = 0;
  bool entryDone = false;
  int entryType = PlayerObjectives::kTypeUnset;
  bool operator==(const Seen&) const = default;
};

Seen Look() {
  Seen seen;
  seen.objective = StateOf("TargetObjective");
  seen.guardObjective = StateOf("GuardObjective");
  seen.barrelStage = BarrelStage();
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  const hud::Compass::Bead* bead =
      hud != nullptr ? hud->GetCompass()->FindBead(TriggerNamed("TargetObjective")) : nullptr;
  seen.beadShown = bead != nullptr;
  seen.beadKind = bead != nullptr ? bead->kind : 0;
  seen.entryDone = PlayerObjectives::Instance()->GetObjectiveStatus(kTargetEntry);
  seen.entryType = PlayerObjectives::Instance()->GetObjectiveType(kTargetEntry);
  return seen;
}

// Shots of a fresh rifle (a restart takes the player's weapons away) at the barrel's
// middle from two units north of it, ten frames apart, until the barrel lies wrecked.
bool ShootTheBarrelDown() {
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  if (avatar == nullptr) return false;
  CWeapon::InitStruct init;
  init.weaponId = ZQ::CRC32::CalcString("Rifle");
  init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
  init.owner = avatar;
  init.initialAmmo = kMostShots;
  if (init.properties == nullptr) return false;
  CWeapon* rifle = CWeapon::Create(init);
  if (rifle == nullptr) return false;
  for (int shot = 0; shot < kMostShots && Barrel() != nullptr && BarrelStage() != kWreckedStage; ++shot) {
    const CVector3 at = Barrel()->GetPosition();
    rifle->SetMuzzlePosition(CVector3(at.x, at.y + 2.0f, 0.5f));
    rifle->SetFiringDirection(CVector3(0.0f, -1.0f, 0.0f));
    rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    for (int frame = 0; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  }
  CWeaponFactory::DestroyWeapon(rifle);
  return BarrelStage() == kWreckedStage;
}

bool RestartFromCheckpoint() {
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  const bool restored = Gameloop_RestartLevel();
  Gameloop_Update(&g_StaticScreen);
  return restored;
}

// The level's start, a checkpoint, the barrel blown up, a restart, the barrel blown
// up again, a checkpoint and a restart: what is seen after each step.
std::vector<Seen> BlowUpStoreAndRestore() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  const auto savedTuning = kestrel::game::g_services.playerTuning;
  kestrel::game::g_services.playerTuning = &testsupport::SoldierTuning;
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  std::vector<Seen> seen;
  CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  EXPECT_NE(checkpoints, nullptr);
  if (checkpoints != nullptr) {
    seen.push_back(Look());  // 0: given at the start
    checkpoints->StoreCheckpoint();
    EXPECT_TRUE(ShootTheBarrelDown());
    seen.push_back(Look());  // 1: complete
    EXPECT_TRUE(RestartFromCheckpoint());
    seen.push_back(Look());  // 2: active again
    EXPECT_TRUE(ShootTheBarrelDown());
    seen.push_back(Look());  // 3: complete again
    checkpoints->StoreCheckpoint();
    EXPECT_TRUE(RestartFromCheckpoint());
    seen.push_back(Look());  // 4: still complete
  }
  kestrel::game::g_services.playerTuning = savedTuning;
  kestrel::test::EndLevelByChangeRequest();
  return seen;
}

TEST(DemoMissionTarget, BlowingUpTheBarrelCompletesTheSideObjectiveAndACheckpointKeepsIt) {
  const std::vector<Seen> run = BlowUpStoreAndRestore();
  ASSERT_EQ(run.size(), 5u);
  const struct {
    const char* objective;
    int barrelStage;
    bool beadShown;
    bool entryDone;
  } expected[] = {
      {"Active", 0, true, false},   {"Complete", kWreckedStage, false, true}, {"Active", 0, true, false},
      {"Complete", kWreckedStage, false, true}, {"Complete", kWreckedStage, false, true},
  };
  for (size_t step = 0; step < run.size(); ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(run[step].objective, expected[step].objective);
    EXPECT_EQ(run[step].barrelStage, expected[step].barrelStage);
    EXPECT_EQ(run[step].beadShown, expected[step].beadShown);
    EXPECT_EQ(run[step].entryDone, expected[step].entryDone);
    EXPECT_EQ(run[step].entryType, PlayerObjectives::kTypeSecondary);
    // A side objective: the mission's first objective is not touched by the blast.
    EXPECT_EQ(run[step].guardObjective, "Active");
  }
  EXPECT_EQ(run[0].beadKind, MissionObjective::kBeadSecondary);

  EXPECT_EQ(BlowUpStoreAndRestore(), run);
}

}  // namespace
}  // namespace demo_mission_target_test
