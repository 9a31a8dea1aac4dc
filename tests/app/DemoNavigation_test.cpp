// Navigation on the demo level as the program loads it: the area network imported from
// the level's path-finding block, a soldier's path request through the doorway and up
// the ramp, the doorway's cost decaying over the first 200 ticks, a blocking box
// switching areas off until the areas are reset, the placed rigs and points made at
// level start (the cover's entry placed by its clip), the player's rig locking the cover he stands in, and a walking soldier
// steering round an obstacle on the side away from the crate.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/nav/CAreaPathNode.h"
#include "ai/rigs/ICSPoint.h"
#include "ai/rigs/MMGPoint.h"
#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "ai/agent/PathfinderController.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/RigManagerPrivate.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/SolutionNode.h"
#include "anim/SoldierAnimationController.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectManager.h"
#include "world/MotionProbes.h"

// This file's names stay its own when test files are compiled together.
namespace demo_navigation_test {

namespace {

using namespace AI::Pathfinding;
using AI::RuntimeRig::RigManagerPrivate;

uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

class DemoNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    testsupport::ClearLevelCharacters();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  static CAreaPathNode* AreaAt(float x, float y, float z = 0.0f) {
    CVector3 point(x, y, z);
    return PathfinderManager::Instance()->GetClosestPointAndPathNode(point);
  }
  static AI::RuntimeRig::RigInstancePrivate* LoadedRig(const char* name) {
    auto* rigs = static_cast<RigManagerPrivate*>(AI::RuntimeRig::RigManager::GetSingleton());
    for (int i = 0; rigs != nullptr && i < rigs->GetNumLoadedRigs(); ++i) {
      if (rigs->GetLoadedRig(i)->GetNameId() == Id(name)) return rigs->GetLoadedRig(i);
    }
    return nullptr;
  }
  static TriggerObject* Trigger(const char* name) {
    for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
      if (std::string((*t)->GetName()) == name) return *t;
    }
    return nullptr;
  }
  static CAreaPathNode* Doorway() { return AreaAt(0.0f, -50.0f); }
};

TEST_F(DemoNavigation, TheLevelsAreaNetworkIsImportedAtLoad) {
  EXPECT_EQ(g_iNumPathFindingAreas, 48);
  CAreaPathNode* doorway = Doorway();
  ASSERT_NE(doorway, nullptr);
  EXPECT_FLOAT_EQ(doorway->GetCostMultiplier(), 3.0f);
  EXPECT_EQ(CAreaPathNode::GetIndexByPathNode(doorway), 24);
  // The wall beside the doorway is no area: a point in it comes out on the doorway's
  // side or the strip's, never inside the wall.
  CVector3 inWall(-10.0f, -50.0f, 0.0f);
  ASSERT_NE(PathfinderManager::Instance()->GetClosestPointAndPathNode(inWall), nullptr);
  EXPECT_TRUE(inWall.y <= -51.0f + 1e-3f || inWall.y >= -49.0f - 1e-3f) << inWall.y;
  // Half way up the ramp and on the platform.
  CVector3 onRamp(15.0f, -67.0f, 1.0f);
  CAreaPathNode* ramp = PathfinderManager::Instance()->GetClosestPointAndPathNode(onRamp);
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(CAreaPathNode::GetIndexByPathNode(ramp), 13);
  EXPECT_EQ(CAreaPathNode::GetIndexByPathNode(AreaAt(25.0f, -66.0f, 2.0f)), 14);
}

TEST_F(DemoNavigation, ASoldiersPathRequestGoesThroughTheDoorwayAndUpTheRampSmoothed) {
  CSoldierObject* soldier = testsupport::CreateLevelSoldier("Walker");
  ASSERT_NE(soldier, nullptr);
  SoldierAI& agent = soldier->GetAgent();
  PathFindInfo info;
  info.agent = &agent;
  info.startPosition = CVector3(0.0f, -20.0f, 0.0f);
  info.endPosition = CVector3(25.0f, -66.0f, 2.0f);
  PathfinderController& controller = agent.GetPathfinderController();
  ASSERT_EQ(controller.Pathfind(info), 1);
  const uint32_t count = controller.GetSolutionCount();
  ASSERT_GE(count, 3u);
  EXPECT_LE(count, 6u);  // smoothed: a few corners, not an area's centre each
  std::vector<CVector3> points;
  for (uint32_t i = 0; i < count; ++i) points.push_back(controller.GetSolutionNode(i)->GetEntryPosition());
  EXPECT_NEAR(points.front().y, -20.0f, 1e-3f);
  EXPECT_NEAR(points.back().x, 25.0f, 1e-3f);
  EXPECT_NEAR(points.back().y, -66.0f, 1e-3f);
  EXPECT_NEAR(points.back().z, 2.0f, 1e-3f);
  // The path crosses the wall's line inside the doorway and climbs onto the platform
  // over the ramp's lower edge (x 10), never over the platform's high side.
  bool throughDoorway = false;
  bool upTheRamp = false;
  for (size_t i = 1; i < points.size(); ++i) {
    const CVector3& a = points[i - 1];
    const CVector3& b = points[i];
    if ((a.y - -50.0f) * (b.y - -50.0f) <= 0.0f && a.y != b.y) {
      const float t = (-50.0f - a.y) / (b.y - a.y);
      const float x = a.x + (b.x - a.x) * t;
      throughDoorway = std::fabs(x) <= 1.5f + 1e-3f;
    }
    if (a.x <= 10.0f + 1e-3f && b.x > 10.0f) upTheRamp = b.y <= -62.0f + 1e-3f && b.y >= -72.0f - 1e-3f;
  }
  EXPECT_TRUE(throughDoorway);
  EXPECT_TRUE(upTheRamp);
  EXPECT_GT(info.pathLength, 0.0f);
  soldier->MarkForDestruction(1);
}

TEST_F(DemoNavigation, TheDoorwaysCostFallsFromThreeToOneOverTheFirst200Ticks) {
  CAreaPathNode* doorway = Doorway();
  ASSERT_NE(doorway, nullptr);
  ASSERT_FLOAT_EQ(doorway->GetCostMultiplier(), 3.0f);
  const float start = g_GameTicks;
  bool sawHalfWay = false;
  for (int frame = 0; frame < 400 && g_GameTicks - start < 210.0f; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    const float ticks = g_GameTicks - start;
    if (ticks >= 90.0f && ticks <= 110.0f) {
      sawHalfWay = true;
      EXPECT_NEAR(doorway->GetCostMultiplier(), 3.0f - 0.01f * ticks, 0.05f) << ticks;
    }
  }
  EXPECT_TRUE(sawHalfWay);
  EXPECT_FLOAT_EQ(doorway->GetCostMultiplier(), 1.0f);
}

TEST_F(DemoNavigation, ABoxOverTheDoorwaySwitchesItOffUntilTheAreasAreReset) {
  CMatrix placement(true);
  placement.SetPos(CVector3(0.0f, -50.0f, 1.0f));
  const Physics::ObjectId box = Physics::AddBoxProbePhantom(placement, CVector3(1.0f, 0.5f, 1.0f), 2, nullptr);
  ASSERT_NE(box, 0u);
  PathfinderManager::Instance()->DisableOverlappingNodes(box);
  Physics::RemoveProbePhantom(box);
  CAreaPathNode* doorway = &g_pPathFindingAreas[24];
  EXPECT_FALSE(doorway->IsEnabled());
  EXPECT_TRUE(AreaAt(0.0f, -40.0f)->IsEnabled());  // the box reaches no further
  // The strip is cut off: a plain query to it ends short of the wall.
  PathFindInfo info;
  info.startPosition = CVector3(0.0f, -20.0f, 0.0f);
  info.endPosition = CVector3(0.0f, -60.0f, 0.0f);
  PathfinderController controller;
  controller.Pathfind(info);
  ASSERT_GT(controller.GetSolutionCount(), 0u);
  EXPECT_GT(controller.GetSolutionNode(controller.GetSolutionCount() - 1)->GetEntryPosition().y, -49.5f);
  // The smart objects' update resets the areas.
  SmartObject::Manager::UpdateInstances();
  EXPECT_TRUE(doorway->IsEnabled());
}

TEST_F(DemoNavigation, TheLevelsRigsArePlacedAndItsPointsMadeAtLevelStart) {
  for (const char* name : {"CrateCover", "DoorwayCoverW", "DoorwayCoverE", "BigCrateCover"}) {
    AI::RuntimeRig::RigInstancePrivate* rig = LoadedRig(name);
    ASSERT_NE(rig, nullptr) << name;
    EXPECT_NE(rig->GetFlags() & AI::RuntimeRig::RigFlags::kRegistered, 0u) << name;  // a bridge of the search
  }
  EXPECT_EQ(LoadedRig("DoorwayCoverW")->GetNeighbor(AI::RuntimeRig::IRigInstance::kLeftNeighbor),
            LoadedRig("DoorwayCoverE"));
  // The cover's entry stands where its crouch clip starts: the rig 1 ahead (on the
  // rig skeleton, of the soldiers' size), in place of the record's 0.8.
  AI::RuntimeRig::RigAliasQuery entries;
  LoadedRig("CrateCover")->GetEntries(entries);
  ASSERT_EQ(entries.count, 1u);
  EXPECT_NEAR(entries.aliases[0].position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(entries.aliases[0].position.y, 8.2f - SoldierAnimationController::GetSoldierSkeletonScale(), 1e-4f);
  EXPECT_EQ(entries.aliases[0].flags & AI::RuntimeRig::Visability::kBack, AI::RuntimeRig::Visability::kBack);
  TriggerObject* bench = Trigger("BenchScene");
  ASSERT_NE(bench, nullptr);
  AI::RuntimeRig::ICSPoint* scene = AI::RuntimeRig::ICSPoint::Of(bench->GetBSObject());
  ASSERT_NE(scene, nullptr);
  EXPECT_STREQ(scene->GetStateName(), "Active");
  ASSERT_NE(scene->GetRig(), nullptr);
  CVector3 position;
  scene->GetRig()->GetPosition(position);
  EXPECT_FLOAT_EQ(position.y, -60.0f);
  TriggerObject* gunTrigger = Trigger("PlatformGun");
  ASSERT_NE(gunTrigger, nullptr);
  AI::RuntimeRig::MMGPoint* gun = AI::RuntimeRig::MMGPoint::Of(gunTrigger->GetBSObject());
  ASSERT_NE(gun, nullptr);
  EXPECT_STREQ(gun->GetStateName(), "Active");
  ASSERT_NE(gun->GetDefinition(), nullptr);
  ASSERT_NE(gun->GetRig(), nullptr);
  gun->GetRig()->GetPosition(position);
  EXPECT_FLOAT_EQ(position.z, 2.0f);
  EXPECT_NE(gun->GetWeaponModel(), nullptr);
  EXPECT_NE(gun->GetMountModel(), nullptr);
}

TEST_F(DemoNavigation, ThePlayersRigLocksTheCoverHeStandsInAndLetsItGoWhenHeLeaves) {
  Player* player = SceneNodeCast<Player>(CScene::g_scene.GetAvatar(0));
  ASSERT_NE(player, nullptr);
  AI::RuntimeRig::RigInstancePrivate* cover = LoadedRig("CrateCover");
  ASSERT_NE(cover, nullptr);
  kestrel::test::PoseAvatar(*player, CVector3(10.0f, 8.0f, 0.0f), 0.0f);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(cover->GetLockedBy(), &player->GetRigController());
  kestrel::test::PoseAvatar(*player, CVector3(0.0f, -20.0f, 0.0f), 0.0f);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(cover->GetLockedBy(), nullptr);
}

TEST_F(DemoNavigation, AWalkingSoldierSteersRoundAnObstacleOnTheSideAwayFromTheCrate) {
  using AI::ObjectAvoidance::ObjectAvoidanceUpdateDesc;
  using AI::ObjectAvoidance::WeightEdgeTracingStrategy;
  // Something moving stands in the way of a soldier walking north just west of the
  // small crate (x 9 to 11, y 9 to 11): his probe meets it, and the crate shuts the
  // turn to the right, which an open floor would have him take.
  const Physics::ObjectId obstacle = Physics::AddCapsuleProbePhantom(
      CVector3(8.5f, 8.3f, 0.0f), CVector3(0, 0, 0.4f), CVector3(0, 0, 1.5f), 0.4f, 2, nullptr);
  ASSERT_NE(obstacle, 0u);
  WeightEdgeTracingStrategy strategy(0.25f);
  ObjectAvoidanceUpdateDesc move;
  move.dt = 0.1f;
  move.currentPosition = CVector3(8.5f, 7.0f, 0.0f);
  move.goalPosition = CVector3(8.5f, 7.4f, 0.0f);  // 4 units a second
  move.endPosition = CVector3(8.5f, 20.0f, 0.0f);
  strategy.ForceValidateAndMove(&move);
  Physics::RemoveProbePhantom(obstacle);
  EXPECT_LT(move.outputDirection.x, -0.5f);  // turned left, away from the crate
  EXPECT_GT(move.outputDirection.y, 0.5f);
}

}  // namespace

}  // namespace demo_navigation_test
