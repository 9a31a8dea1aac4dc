// The demo level's Allied tank as the game loop runs the level: the level makes it from
// its placed property and the disc's vehicle tuning, facing south in the north-west corner, and lists it among its
// targets on the Allied side; the Axis rifleman made 20 units south of it, facing it,
// chooses it as his enemy by its score, and the tank's crew, run by the tank's AI
// update, chooses him; two runs choose alike, frame by frame. The crew, one member of
// its own squad, weighs the vehicles' tactic every time its queue runs dry: drive legs
// to its squad's post (its body carries it there), and the hull machine gun beside them
// on the rifleman it sees.

#include <gtest/gtest.h>

#include <vector>

#include "ai/crews/CVehicleAI.h"
#include "ai/crews/CVehicleMachineGunFireAction.h"
#include "ai/crews/CVehicleMotionAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/PoolObjects.h"
#include "ui/CStaticScreen.h"
#include "vehicles/CVehicle.h"
#include "vehicles/VehicleFactory.h"

namespace demo_vehicle_target_test {
namespace {

// The first live vehicle of the tracked vehicles' pool; null for none.
CVehicle* Tank() {
  return dynamic_cast<CVehicle*>(testsupport::FirstLiveObject(VehicleFactory::GetTreadedPool()));
}

struct Frame {
  uint32_t firstAction = 0;         // the type of the crew's first queued action (0 none)
  uint32_t linkedAction = 0;        // the type of the action linked beside it (0 none)
  CVector3 moveTo{0.0f, 0.0f, 0.0f};  // a drive leg's destination
  bool riflemanFightsTank = false;  // the rifleman's enemy is the tank
  bool crewFightsRifleman = false;  // the crew's enemy is the rifleman
  float crewScore = 0.0f;           // the crew's score of its enemy when last seen
  float distance = 0.0f;            // between the rifleman and the tank
  float tankY = 0.0f;               // where the tank's body has carried it
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The rifleman is made once the level runs, as the script system makes a soldier.
constexpr int kRiflemanFrame = 10;

std::vector<Frame> PlayLevel(int frames) {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<Frame> run;
  CVehicle* tank = Tank();
  EXPECT_NE(tank, nullptr) << "the level made no tank";
  CSoldierObject* rifleman = nullptr;
  for (int frame = 0; frame < frames && tank != nullptr; ++frame) {
    if (frame == kRiflemanFrame) {
      rifleman = testsupport::CreateLevelSoldier("TankSpotter");
      EXPECT_NE(rifleman, nullptr);
    }
    Gameloop_Update(&g_StaticScreen);
    const auto* crew = static_cast<const CVehicleAI*>(tank->GetAIObject());
    const TargetableObject* tankView = SceneNodeCast<TargetableObject>(tank);
    Frame seen;
    if (crew != nullptr) {
      auto& actions = const_cast<CVehicleAI*>(crew)->Actions();
      if (const AIAction* first = actions.GetAction(0)) {
        seen.firstAction = first->GetType();
        if (first->GetType() == CVehicleMotionAction::kType) {
          seen.moveTo = static_cast<const CVehicleMotionAction*>(first)->GetMoveTo();
        }
        if (const AIAction* linked = first->GetLinkedAction()) seen.linkedAction = linked->GetType();
      }
    }
    if (rifleman != nullptr && crew != nullptr) {
      seen.riflemanFightsTank = rifleman->GetAgent().Targeting().GetLastComputedTarget() == tankView;
      seen.crewFightsRifleman =
          crew->Targeting().GetLastComputedTarget() == SceneNodeCast<TargetableObject>(rifleman);
      seen.crewScore = crew->Targeting().GetTargetScore();
      seen.distance = rifleman->GetPosition().Distance(tank->GetPosition());
    }
    seen.tankY = tank->GetPosition().y;
    run.push_back(seen);
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoVehicleTarget, TheLevelMakesTheAlliedTankAndListsItAsATarget) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CVehicle* tank = Tank();
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->GetPosition(), CVector3(-130.0f, 40.0f, 0.0f));
  ASSERT_NE(tank->GetState(), nullptr);  // an instance of its type's smart object
  // Tuned by the disc's tuning document: the Panzer record caps a hit at 200.
  ASSERT_TRUE(tank->HasBehaviour());
  EXPECT_FLOAT_EQ(tank->GetDamageRules().maxHitDamage, 200.0f);
  EXPECT_TRUE(tank->GetDamageRules().tracked);
  const TargetableObject* view = SceneNodeCast<TargetableObject>(tank);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsInTargetList());
  EXPECT_EQ(view->GetTargetTeam(), TargetableObject::kAllied);
  EXPECT_FLOAT_EQ(view->GetHealth(), 100.0f);
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoVehicleTarget, TheRiflemanFightsTheTankItsCrewFightsHimAndTwoRunsChooseAlike) {
  constexpr int kFrames = 600;
  const std::vector<Frame> first = PlayLevel(kFrames);
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  for (int frame = 0; frame < kRiflemanFrame; ++frame) {
    EXPECT_FALSE(first[frame].crewFightsRifleman) << "frame " << frame;
  }
  bool riflemanFought = false;
  bool crewFought = false;
  for (const Frame& frame : first) {
    riflemanFought = riflemanFought || frame.riflemanFightsTank;
    if (frame.crewFightsRifleman && !crewFought) {
      crewFought = true;
      // 100 less the distance (about 20) when the crew chose him: the rifleman carries
      // no weapon tanks fear. (The score is the sighting's; the tank drives on after.)
      EXPECT_NEAR(frame.crewScore, 100.0f - frame.distance, 0.5f);
    }
  }
  EXPECT_TRUE(riflemanFought) << "the rifleman never chose the tank";
  // The crew drives legs toward its post, 10 south, from its squad's first update on,
  // and turns its hull machine gun on the rifleman beside a leg once it has chosen him.
  bool drove = false;
  bool gunBeside = false;
  for (const Frame& frame : first) {
    if (frame.firstAction == CVehicleMotionAction::kType) {
      drove = true;
      EXPECT_EQ(frame.moveTo, CVector3(-130.0f, 30.0f, 0.0f));
    }
    gunBeside = gunBeside || frame.linkedAction == CVehicleMachineGunFireAction::kType;
  }
  EXPECT_TRUE(drove) << "the crew never drove a leg";
  // Its body carries it south towards the post as the crew drives.
  EXPECT_LT(first.back().tankY, 40.0f - 3.0f) << "the tank stood where it was placed";
  EXPECT_TRUE(gunBeside) << "the crew never fired its machine gun beside a leg";
  EXPECT_TRUE(crewFought) << "the crew never chose the rifleman";
  EXPECT_EQ(PlayLevel(kFrames), first);
}

}  // namespace
}  // namespace demo_vehicle_target_test
