// A soldier's parachute drop on the demo level as the program runs it: the level's
// parachute type and archetype read from its stream, the drop begun by the soldier's
// deploy event (the one the script system sends), the descent at a speed between the
// archetype's bounds, the landing on the floor, the parachute let go, faded and gone
// after the archetype's fade time, and checkpoints stored with the soldier hanging
// from his parachute (he comes back on the floor under him) and after his landing.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "core/GameTicks.h"
#include "game/CheckpointMgr.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "anim/Skeleton.h"
#include "objects/CSoldierObject.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "render/CStaticMesh.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/DataEvent.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace {

using testsupport::NameId;

// The level's paratrooper archetype: descent between 4 and 6 units a second, a
// released parachute fades over 2 seconds.
constexpr float kMinDescent = 4.0f;
constexpr float kMaxDescent = 6.0f;
constexpr float kFadeSeconds = 2.0f;
// The soldier the level defines for the drops: an Allied sentry 40 units north of the
// start and 20 over the floor, carrying the level's parachute.
constexpr const char* kParatrooper = "DropParatrooper";

class DemoParachute : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    testsupport::ClearLevelCharacters();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  // Runs frames until the condition holds (at most `limit`); the seconds they took.
  template <class Condition>
  static float RunUntil(Condition done, int limit) {
    float seconds = 0.0f;
    for (int frame = 0; frame < limit && !done(); ++frame) {
      Gameloop_Update(&g_StaticScreen);
      seconds += g_frameDel.load() * kSecondsPerTick;
    }
    return seconds;
  }
  // The live instances of the level's parachute type (the level's swing door is one
  // more smart object).
  static int LiveParachutes() {
    int live = 0;
    for (const SmartObject::Instance* instance : *SmartObject::Manager::GetInstancesPtr()) {
      const SmartObject::Definition* definition = instance->GetDefinition();
      live += definition != nullptr && definition->id == NameId("Parachute") ? 1 : 0;
    }
    return live;
  }

  // The Allied sentry the level defines 20 units over the floor carrying its parachute
  // (or another he names), his drop begun as the spawner's script begins it.
  static CSoldierObject* Drop(const char* name = kParatrooper) {
    CSoldierObject* soldier = testsupport::CreateLevelSoldier(name);
    if (soldier == nullptr) return nullptr;
    soldier->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
    return soldier;
  }
};

TEST_F(DemoParachute, TheLevelCarriesTheParachuteTypeAndTheParatroopersArchetype) {
  const SmartObject::Definition* chute =
      SmartObject::Manager::GetDefinitionHandler()->GetDefinition(NameId("Parachute"));
  ASSERT_NE(chute, nullptr);
  EXPECT_EQ(chute->name, "Parachute");
  ASSERT_EQ(chute->GetNumberOfStates(), 1);
  EXPECT_EQ(chute->initialState, chute->GetState(0));
  EXPECT_FLOAT_EQ(chute->fadeDistance, 60.0f);
  ASSERT_NE(chute->GetState(0)->staticMesh, nullptr);
  EXPECT_NE(chute->GetState(0)->staticMesh->GetModel(0), nullptr);

  const AI::Archetype::Record* archetype =
      AI::Archetype::CArchetypeManager::GetSingleton()->GetArchetype(NameId("Paratrooper"), nullptr);
  ASSERT_NE(archetype, nullptr);
  EXPECT_EQ(archetype->maxHealth, 100);
  EXPECT_FLOAT_EQ(archetype->parachuteMinDescentSpeed, kMinDescent);
  EXPECT_FLOAT_EQ(archetype->parachuteMaxDescentSpeed, kMaxDescent);
  EXPECT_FLOAT_EQ(archetype->parachuteFadeTime, kFadeSeconds);
  EXPECT_NEAR(archetype->fieldOfViewCosine, std::sqrt(0.5f), 1e-6f);
}

TEST_F(DemoParachute, ASoldierComesDownOnHisParachuteLandsOnTheFloorAndLetsItGo) {
  CSoldierObject* soldier = Drop();
  ASSERT_NE(soldier, nullptr);
  SmartObject::Instance* chute = static_cast<SmartObject::Instance*>(soldier->GetParachute());
  ASSERT_NE(chute, nullptr);
  EXPECT_EQ(LiveParachutes(), 1);
  EXPECT_TRUE(soldier->IsParachuting());
  EXPECT_EQ(chute->GetParent(), soldier);
  ASSERT_NE(chute->GetRenderNode(), nullptr);

  // Shown and hanging from the aim joint while he sinks at a speed within the
  // archetype's bounds.
  Gameloop_Update(&g_StaticScreen);
  const float startZ = soldier->GetPosition().z;
  const float seconds = RunUntil([] { return false; }, 30);
  const float speed = (startZ - soldier->GetPosition().z) / seconds;
  EXPECT_GE(speed, kMinDescent - 1e-3f);
  EXPECT_LE(speed, kMaxDescent + 1e-3f);
  EXPECT_NEAR(-soldier->GetParachuteVelocity().z, speed, 1e-3f);
  EXPECT_NEAR(soldier->GetPosition().x, 0.0f, 1e-4f);  // no squad steers him: straight down
  EXPECT_NEAR(soldier->GetPosition().y, 40.0f, 1e-4f);
  EXPECT_FLOAT_EQ(chute->GetRenderNode()->GetFader().FadeValue(), 1.0f);
  EXPECT_EQ(chute->GetParent(), soldier);
  const ORVO::Character::Skeleton& skeleton = soldier->GetPoseSkeleton();
  const CMatrix* aim = skeleton.GetMatrix(skeleton.FindJoint("JO_aim"));
  ASSERT_NE(aim, nullptr);
  EXPECT_NEAR(chute->GetPosition().z, soldier->GetTMLocalToWorld().TransformPoint(aim->GetPos()).z, 1e-3f);

  // Landed on the floor, he lets the parachute go: it fades out where it was.
  RunUntil([&] { return soldier->HasParachuteLanded(); }, 600);
  ASSERT_TRUE(soldier->HasParachuteLanded());
  EXPECT_FALSE(soldier->IsParachuting());
  Gameloop_Update(&g_StaticScreen);
  EXPECT_NEAR(soldier->GetPosition().z, 0.0f, 0.05f);
  ASSERT_EQ(soldier->GetParachute(), chute);
  EXPECT_TRUE(soldier->IsParachuteReleased());
  EXPECT_NE(chute->GetParent(), soldier);
  EXPECT_LT(chute->GetRenderNode()->GetFader().FadeValue(), 1.0f);

  // Gone once the fade time has passed.
  const float fading = RunUntil([&] { return soldier->GetParachute() == nullptr; }, 400);
  EXPECT_NEAR(fading, kFadeSeconds, 0.1f);
  EXPECT_FALSE(soldier->IsParachuteReleased());
  RunUntil([] { return LiveParachutes() == 0; }, 5);
  EXPECT_EQ(LiveParachutes(), 0);
  EXPECT_NEAR(soldier->GetPosition().z, 0.0f, 0.05f);
}

TEST_F(DemoParachute, ASoldierInASquadDriftsTowardHisMicroObjectiveAndFacesIt) {
  constexpr float kHorizontalSpeed = 3.0f;  // the Paratrooper archetype's
  constexpr uint32_t kKeepHeadingRequest = 0x4E0C67CC;
  struct Case {
    uint32_t secondRequest;
    float heading;  // afterwards; he starts at 0
  };
  for (const Case& c : {Case{0, -1.5707963f}, Case{kKeepHeadingRequest, 0.0f}}) {
    CSoldierObject* soldier = testsupport::CreateLevelSoldier(kParatrooper);
    ASSERT_NE(soldier, nullptr);
    GpsMemberController member;
    member.SetMicroObjective(CVector3(20.0f, 40.0f, 0.0f));  // beyond the squad's 6.0 along +x
    soldier->GetAgent().SetSquadMemberController(&member);
    soldier->GetAgent().SetRequestWord(1, c.secondRequest);
    soldier->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
    Gameloop_Update(&g_StaticScreen);
    const CVector3 start = soldier->GetPosition();
    const float seconds = RunUntil([] { return false; }, 30);
    EXPECT_NEAR(soldier->GetPosition().x - start.x, kHorizontalSpeed * seconds, 0.02f);
    EXPECT_NEAR(soldier->GetPosition().y, 40.0f, 1e-4f);
    EXPECT_LT(soldier->GetPosition().z, start.z);
    EXPECT_NEAR(soldier->GetOrientation(), c.heading, 1e-4f) << std::hex << c.secondRequest;
    soldier->GetAgent().SetSquadMemberController(nullptr);
    soldier->MarkForDestruction(1);
    RunUntil([] { return false; }, 3);
  }
}

// The level's other paratrooper names its grenade pickup as his parachute.
TEST_F(DemoParachute, AParachuteTypeThatIsNoParachuteMakesNone) {
  CSoldierObject* soldier = Drop("MisfitParatrooper");
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(soldier->GetParachute(), nullptr);
  EXPECT_FALSE(soldier->IsParachuting());
  EXPECT_EQ(LiveParachutes(), 0);
}

TEST_F(DemoParachute, TheAttachEventHangsALiveParachuteFromTheSoldierAndIgnoresOtherWords) {
  CSoldierObject* soldier = testsupport::CreateLevelSoldier("FarSentry");
  ASSERT_NE(soldier, nullptr);
  SceneNode* node = CSimNodeFactory::CreateSimNode(SmartObject::Factory::kTypeId, NameId("Parachute"));
  SmartObject::Instance* chute = SmartObject::Manager::FindInstance(node);
  ASSERT_NE(chute, nullptr);
  CScene::g_scene.Add(*chute, nullptr);
  chute->Initialize(NameId("Parachute"), nullptr, -1);
  ASSERT_NE(chute->GetState(), nullptr);

  // The attach event's data word names a parachute made elsewhere.
  testsupport::DataEvent stray(CSoldierObject::kAttachParachuteEvent, soldier);  // not a smart object
  soldier->HandleEventOrMessage(stray);
  EXPECT_EQ(soldier->GetParachute(), nullptr);
  testsupport::DataEvent attach(CSoldierObject::kAttachParachuteEvent, chute);
  soldier->HandleEventOrMessage(attach);
  EXPECT_EQ(soldier->GetParachute(), chute);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(chute->GetParent(), soldier);
  EXPECT_FLOAT_EQ(chute->GetRenderNode()->GetFader().FadeValue(), 0.0f);  // unseen until deployed
  soldier->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
  EXPECT_EQ(soldier->GetParachute(), chute);  // the one he holds opens
  EXPECT_EQ(LiveParachutes(), 1);
}

TEST_F(DemoParachute, ACheckpointTakenInTheAirPutsTheSoldierOnTheGroundUnderHimWithHisParachute) {
  CSoldierObject* soldier = Drop();
  ASSERT_NE(soldier, nullptr);
  RunUntil([] { return false; }, 60);
  const CVector3 hanging = soldier->GetPosition();
  const CVector3 velocity = soldier->GetParachuteVelocity();
  ASSERT_GT(hanging.z, 5.0f);
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  ASSERT_TRUE(checkpoints.IsCheckpointValid());

  // He lands and his parachute goes. A soldier's checkpoint place is the point of the
  // level's navigation areas under him, on the floor there: the checkpoint puts him back
  // on the floor under where he hung, his parachute open again in the state it had, and
  // he lands at once.
  RunUntil([&] { return soldier->HasParachuteLanded() && soldier->GetParachute() == nullptr; }, 900);
  ASSERT_EQ(soldier->GetParachute(), nullptr);
  RunUntil([] { return LiveParachutes() == 0; }, 5);
  ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_NEAR(soldier->GetPosition().x, hanging.x, 1e-3f);
  EXPECT_NEAR(soldier->GetPosition().y, hanging.y, 1e-3f);
  EXPECT_NEAR(soldier->GetPosition().z, 0.0f, 0.05f);
  EXPECT_TRUE(soldier->IsParachuting());
  EXPECT_FALSE(soldier->HasParachuteLanded());
  EXPECT_FLOAT_EQ(soldier->GetParachuteVelocity().z, velocity.z);
  SmartObject::Instance* chute = static_cast<SmartObject::Instance*>(soldier->GetParachute());
  ASSERT_NE(chute, nullptr);
  EXPECT_EQ(chute->GetParent(), soldier);
  EXPECT_EQ(LiveParachutes(), 1);
  RunUntil([&] { return soldier->HasParachuteLanded(); }, 30);
  EXPECT_TRUE(soldier->HasParachuteLanded());
}

TEST_F(DemoParachute, ACheckpointAfterTheLandingKeepsTheParachuteFadingAway) {
  CSoldierObject* soldier = Drop();
  ASSERT_NE(soldier, nullptr);
  RunUntil([&] { return soldier->IsParachuteReleased(); }, 600);
  ASSERT_TRUE(soldier->IsParachuteReleased());
  RunUntil([] { return false; }, 30);
  const float timer = soldier->GetParachuteReleaseTimer();
  ASSERT_GT(timer, 0.0f);
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  ASSERT_TRUE(checkpoints.IsCheckpointValid());
  RunUntil([&] { return soldier->GetParachute() == nullptr; }, 400);
  RunUntil([] { return LiveParachutes() == 0; }, 5);
  ASSERT_EQ(LiveParachutes(), 0);

  ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_TRUE(soldier->HasParachuteLanded());
  EXPECT_FALSE(soldier->IsParachuting());
  EXPECT_NEAR(soldier->GetPosition().z, 0.0f, 0.05f);
  SmartObject::Instance* chute = static_cast<SmartObject::Instance*>(soldier->GetParachute());
  ASSERT_NE(chute, nullptr);
  EXPECT_TRUE(soldier->IsParachuteReleased());
  EXPECT_NE(chute->GetParent(), soldier);
  EXPECT_FLOAT_EQ(soldier->GetParachuteReleaseTimer(), timer);
  // The rest of the fade time, and it goes.
  const float rest = RunUntil([&] { return soldier->GetParachute() == nullptr; }, 400);
  EXPECT_NEAR(rest, kFadeSeconds - timer, 0.1f);
}

// A restore while the parachute is let go but still fading hangs him from it again.
TEST_F(DemoParachute, ARestoreHangsALetGoParachuteAgain) {
  CSoldierObject* soldier = Drop();
  ASSERT_NE(soldier, nullptr);
  RunUntil([] { return false; }, 30);
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();  // hanging
  ASSERT_TRUE(checkpoints.IsCheckpointValid());
  RunUntil([&] { return soldier->IsParachuteReleased(); }, 600);
  ASSERT_TRUE(soldier->IsParachuteReleased());
  SmartObject::Instance* chute = static_cast<SmartObject::Instance*>(soldier->GetParachute());
  ASSERT_NE(chute, nullptr);
  ASSERT_NE(chute->GetParent(), soldier);
  ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(soldier->GetParachute(), chute);
  EXPECT_EQ(chute->GetParent(), soldier);
  EXPECT_FALSE(soldier->IsParachuteReleased());
  RunUntil([&] { return soldier->IsParachuteReleased(); }, 600);
  EXPECT_TRUE(soldier->IsParachuteReleased());  // he comes down again and lets it go
}

// A restore to before the drop takes away the parachute made since.
TEST_F(DemoParachute, ARestoreToBeforeTheDropTakesTheParachuteAway) {
  CSoldierObject* soldier = testsupport::CreateLevelSoldier(kParatrooper);
  ASSERT_NE(soldier, nullptr);
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  ASSERT_TRUE(checkpoints.IsCheckpointValid());
  soldier->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
  RunUntil([] { return false; }, 30);
  ASSERT_NE(soldier->GetParachute(), nullptr);
  ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(soldier->GetParachute(), nullptr);
  RunUntil([] { return LiveParachutes() == 0; }, 5);
  EXPECT_EQ(LiveParachutes(), 0);
}

}  // namespace
