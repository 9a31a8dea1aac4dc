// Soldiers on the demo level as the program makes them: the level's soldier types read
// from its stream, placed soldiers created through the sim-node factory from their
// triggers with skinned bodies, shot in the head, the body and a limb while the frames run, dying and
// dropping their item half way through the death fade, a checkpoint stored with the
// dead soldier and restored, a walking soldier flinching at a shot, and soldiers
// standing in their idle once their walks are over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/TacticHitReaction.h"
#include "anim/HighResMotionPlanning.h"
#include "anim/LocomotionTypes.h"
#include "anim/MatrixBlend.h"
#include "anim/Ragdoll.h"
#include "anim/RTRMotionGraph.h"
#include "anim/SoldierAnimationController.h"
#include "anim/State.h"
#include "scene/IAvatarContext.h"
#include "anim/TaskFactory.h"
#include "anim/Transition.h"
#include "audio/StreamFilter.h"
#include "world/CharacterCollisionData.h"
#include "anim/data/AnimationData.h"
#include "anim/data/SkeletonData.h"
#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/ResourceManager.h"
#include "game/CheckpointMgr.h"
#include "gfxlib/Model.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "render/CStaticMesh.h"
#include "game/Services.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "objects/CAvatarBody.h"
#include "objects/CAvatarBodyPair.h"
#include "objects/CProjectileBullet.h"
#include "objects/CSoldierObject.h"
#include "objects/HeadLip.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/CStaticObject.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CCollision.h"
#include "scene/CDestructorQueue.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "render/CSkinnedRenderNode.h"
#include "objects/SpawnNpc.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SoldierTuning.h"
#include "core/GameTicks.h"
#include "game/flow/FrameTiming.h"
#include "script/services/PlacedCharacters.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectManager.h"
#include "world/CharacterMotion.h"
#include "world/CollisionDefinition.h"

// This file's names stay its own when test files are compiled together.
namespace demo_soldiers_test {

namespace {

using kestrel::test::StartProgramOnDemoDisc;

uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

// A projectile of a fixed damage.
class TestBullet : public CProjectileBullet {
 public:
  float GetDamage() const override { return m_ownDamage; }
  void SetDamage(float damage) override { m_ownDamage = damage; }
  float m_ownDamage = 0.0f;
};

using testsupport::SoldierTuning;

// A bullet whose last step ran one unit along the direction and ended at `to`.
void Shoot(CSoldierObject& soldier, const CVector3& to, const CVector3& direction, float damage) {
  TestBullet bullet;
  bullet.SetDamage(damage);
  bullet.ResetPosition(to - direction);
  bullet.SetPosition(to);
  bullet.SetVelocity(direction * 600.0f);
  CCollision collision;
  collision.m_first = &soldier;
  soldier.HandleBulletCollision(bullet, collision);
}
float Health(const CSoldierObject& soldier) { return soldier.GetAgent().GetHealthController().GetHealth(); }
// Where a joint of the soldier lies in the world, as his posed skeleton has it (his
// hit boxes sit on his joints).
CVector3 JointAt(const CSoldierObject& soldier, const char* joint) {
  const ORVO::Character::Skeleton& skeleton = soldier.GetPoseSkeleton();
  const CMatrix* matrix = skeleton.GetMatrix(skeleton.FindJoint(joint));
  return matrix != nullptr ? soldier.GetTMLocalToWorld().TransformPoint(matrix->GetPos()) : soldier.GetPosition();
}

// The rifleman the demo level places standing (the soldier neither on a parachute, nor
// on patrol, nor in a squad).
CSoldierObject* LevelRifleman() {
  CSoldierObject* rifleman = nullptr;
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
    if (!soldier->IsParachuting() && soldier->GetAgent().GetPatrolRoute() == 0 &&
        soldier->GetAgent().GetSquadMemberController() == nullptr) {
      rifleman = soldier;
    }
  }
  return rifleman;
}


class DemoSoldiers : public ::testing::Test {
 protected:
  void SetUp() override {
    StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    testsupport::ClearLevelCharacters();
    m_savedTuning = kestrel::game::g_services.playerTuning;
    kestrel::game::g_services.playerTuning = &SoldierTuning;
  }
  void TearDown() override {
    kestrel::game::g_services.playerTuning = m_savedTuning;
    kestrel::test::EndLevelByChangeRequest();
  }

  bool (*m_savedTuning)(kestrel::game::PlayerTuning*) = nullptr;
};

TEST_F(DemoSoldiers, TheLevelsSoldierTypesCarryTheirSkeletonHitBoxesAndMesh) {
  AnimObjHandler* handler = IAnimObjectFactory::GetHandler();
  ASSERT_NE(handler, nullptr);
  // with the door and the marker of the east end, the arms figure, the rifle figure,
  // the multiplayer players' body, the mounted gun's figure, the legs figure, the
  // map figure, the hanging sign's three boards, the Axis tank's figure and the jeep's
  EXPECT_EQ(handler->GetNumDefinitions(), 16);
  struct Case {
    const char* type;
    int joints, boxes;
    const char* firstBoxJoint;
  };
  for (const Case& c : {Case{"Rifleman", 24, 7, "JO_head"}, Case{"Sentry", 24, 2, "JO_head"},
                        Case{"PlayerBody", 24, 5, "JO_head"}, Case{"JeepBody", 5, 5, "character_root"}}) {
    const CAnimObjDef* definition = handler->FindDefinition(Id(c.type));
    ASSERT_NE(definition, nullptr) << c.type;
    ASSERT_NE(definition->skeleton, nullptr) << c.type;
    EXPECT_EQ(definition->skeleton->GetNumJoints(), c.joints) << c.type;
    ASSERT_NE(definition->collisionData, nullptr) << c.type;
    ASSERT_EQ(definition->collisionData->GetNumBoxes(), c.boxes) << c.type;
    EXPECT_STREQ(definition->collisionData->GetJointName(0), c.firstBoxJoint) << c.type;
    EXPECT_NE(definition->meshes[0][0], nullptr) << c.type;
  }
  EXPECT_EQ(IAnimObjectFactory::GetSingleton()->GetSoldierPool().GetUsed(), 0);
}

// The player's body pair wears the level's "PlayerBody" skin and follows the avatar.
TEST_F(DemoSoldiers, ThePlayersBodyPairIsMadeFromTheLevelsSkinAndFollowsTheAvatar) {
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(0, 1, Id("PlayerBody")));
  ASSERT_TRUE(pair.HasBothBodies());
  EXPECT_EQ(pair.GetSkin(), Id("PlayerBody"));
  EXPECT_EQ(IAnimObjectFactory::GetSingleton()->GetAvatarBodyPool().GetUsed(), 2);
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  CMatrix matrix(true);
  matrix.SetPos(avatar->GetPosition());
  pair.SetAvatarTMLocalToWorld(matrix);
  Gameloop_Update(&g_StaticScreen);
  CVector3 chest(0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(pair.GetWorldThoracicJointPosition(chest));
  EXPECT_NEAR(chest.x, avatar->GetPosition().x, 1e-3f);
  EXPECT_NEAR(chest.y, avatar->GetPosition().y, 1e-3f);
  EXPECT_NEAR(chest.z, avatar->GetPosition().z + 1.3f, 1e-3f);
  pair.Release();
  EXPECT_EQ(IAnimObjectFactory::GetSingleton()->GetAvatarBodyPool().GetUsed(), 0);
}

// Taken up by the avatar, the active body runs its frame steps in the game loop: it
// aims at the avatar's aim point, and its avatar render node (what it carries) is in
// the scene, hidden in the owner's own view while the body lives.
TEST_F(DemoSoldiers, ThePlayersActiveBodyAimsAndShowsWhatItCarriesToOthersThroughTheGameLoop) {
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(0, 1, Id("PlayerBody")));
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  ASSERT_NE(SceneNodeCast<IAvatarContext>(avatar), nullptr);
  pair.InitSkin(SceneNodeCast<IAvatarContext>(avatar), 0);
  pair.Respawn();
  CAvatarBody* body = pair.GetActiveBody();
  ASSERT_NE(body, nullptr);
  CMatrix matrix(true);
  matrix.SetPos(avatar->GetPosition());
  pair.SetAvatarTMLocalToWorld(matrix);
  pair.SetAimTarget(avatar->GetPosition() + CVector3(0.0f, 50.0f, 0.0f));
  Gameloop_Update(&g_StaticScreen);

  EXPECT_TRUE(body->GetChoreographer().IsAiming());
  const CVector3& aim = body->GetChoreographer().GetAimPosition();
  EXPECT_NEAR(std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z), 100.0f, 0.5f);
  CAvatarBody::CAvatarRenderNode& carried = body->GetAvatarRenderNode();
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(carried));
  EXPECT_EQ(carried.m_ownerPlayerIndex, 0u);
  EXPECT_EQ(carried.m_hideInOwnersView, 1);
  // Its death shows the corpse to its owner too.
  pair.TriggerEvent(CAvatarBody::EVENT_DEATH);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_FALSE(body->GetChoreographer().IsAiming());
  EXPECT_EQ(carried.m_hideInOwnersView, 0);
  pair.Release();
}

// Another player's body is drawn by its skinned body node, posed by its skeleton:
// out of the scene from its set-up to its first respawn, drawable from its first
// placement, the animated object's rigid node off all along, so it is drawn once.
TEST_F(DemoSoldiers, AnotherPlayersBodyIsDrawnOnceThroughItsSkinnedNode) {
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(0, 1, Id("PlayerBody")));
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  pair.InitSkin(SceneNodeCast<IAvatarContext>(avatar), 1);
  for (int index = 0; index < 2; ++index) {
    CAvatarBody* body = pair.GetBody(index);
    ASSERT_NE(body, nullptr);
    CSkinnedRenderNode* node = body->GetBodyRenderNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(body->GetDrawNode(), node);
    EXPECT_EQ(node->GetHost(), body);
    ASSERT_TRUE(node->GetCurrentMesh());
    EXPECT_EQ(node->GetCurrentMesh()->GetModel(), body->GetLODMesh(0)->GetModel(0));
    EXPECT_EQ(node->m_inScene, 0);
    ASSERT_NE(body->GetRenderNode(), nullptr);
    EXPECT_EQ(body->GetRenderNode()->m_drawEnabled, 0);
  }
  pair.Respawn();
  CAvatarBody* body = pair.GetActiveBody();
  ASSERT_NE(body, nullptr);
  CSkinnedRenderNode* node = body->GetBodyRenderNode();
  EXPECT_EQ(node->m_inScene, 1);
  EXPECT_EQ(node->m_drawEnabled, 0);  // until placed
  EXPECT_EQ(node->m_playerFilterOn, 1);
  EXPECT_EQ(node->m_playerId, 1);
  CMatrix matrix(true);
  matrix.SetPos(avatar->GetPosition() + CVector3(0.0f, 10.0f, 0.0f));
  pair.SetAvatarTMLocalToWorld(matrix);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(node->m_drawEnabled, 1);
  EXPECT_EQ(body->GetRenderNode()->m_drawEnabled, 0);
  EXPECT_NEAR(node->m_transform.GetPos().y, avatar->GetPosition().y + 10.0f, 1e-3f);
  pair.Release();
}

TEST_F(DemoSoldiers, PlacedSoldiersAreMadeFromTheirTriggersAndStandWherePlaced) {
  CSoldierObject* axis = testsupport::CreateLevelSoldier("FacingRifleman");
  CSoldierObject* allied = testsupport::CreateLevelSoldier("FarSentry");
  ASSERT_NE(axis, nullptr);
  ASSERT_NE(allied, nullptr);
  EXPECT_EQ(CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, Id("Unplaced")), nullptr);
  EXPECT_EQ(IAnimObjectFactory::GetSingleton()->GetSoldierPool().GetUsed(), 2);

  EXPECT_EQ(axis->GetDefinitionId(), Id("Rifleman"));
  // Their bodies draw through skinned nodes of the level's skinned pool.
  for (CSoldierObject* soldier : {axis, allied}) {
    ASSERT_NE(soldier->GetBodyRenderNode(), nullptr);
    EXPECT_TRUE(soldier->GetBodyRenderNode()->GetCurrentMesh());
    EXPECT_EQ(soldier->GetRenderNode()->m_drawEnabled, 0);
  }
  EXPECT_EQ(axis->GetTeam(), CSoldierObject::kAxis);
  EXPECT_EQ(allied->GetTeam(), CSoldierObject::kAllied);
  ASSERT_NE(axis->GetCollisionInstance(), nullptr);
  ASSERT_NE(axis->GetProxy(), nullptr);
  EXPECT_EQ(axis->GetProxy()->GetCollisionGroup(), 3u);  // by team: Axis 3, Allied 6
  EXPECT_EQ(allied->GetProxy()->GetCollisionGroup(), 6u);
  EXPECT_EQ(axis->GetCollisionInstance()->GetCollisionId(), 14u);  // hit shapes: Axis 14, Allied 17
  ASSERT_NE(allied->GetCollisionInstance(), nullptr);
  EXPECT_EQ(allied->GetCollisionInstance()->GetCollisionId(), 17u);
  for (int frame = 0; frame < 30; ++frame) Gameloop_Update(&g_StaticScreen);
  // The proxies keep them on the floor where their triggers put them.
  EXPECT_NEAR(axis->GetPosition().x, 20.0f, 0.01f);
  EXPECT_NEAR(axis->GetPosition().y, 50.0f, 0.01f);
  EXPECT_NEAR(axis->GetPosition().z, 0.0f, 0.1f);
  EXPECT_NEAR(std::fabs(axis->GetOrientation()), 3.14159265f, 1e-4f);
  EXPECT_NEAR(allied->GetPosition().x, -30.0f, 0.01f);
  EXPECT_FLOAT_EQ(Health(*axis), 100.0f);
}

TEST_F(DemoSoldiers, ShotsTakeTheirPlacesFactorDeathDropsOnceAndACheckpointSendsTheDeadBack) {
  CSoldierObject* soldier = testsupport::CreateLevelSoldier("DropRifleman");
  CSoldierObject* other = testsupport::CreateLevelSoldier("FarSentry");
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(other, nullptr);
  Gameloop_Update(&g_StaticScreen);

  // Shots from the player's side travel along +y; the soldier faces them, so his left
  // knee is on the world's +x side.
  const CVector3 north(0.0f, 1.0f, 0.0f);
  struct Shot {
    const char* where;
    CVector3 at;
    float health;
  };
  // Each shot ends on a joint as his idle has it posed.
  for (const Shot& shot : {Shot{"head", JointAt(*soldier, "JO_head"), 85.0f},
                           Shot{"chest", JointAt(*soldier, "JO_thoracic"), 75.0f},
                           Shot{"left knee", JointAt(*soldier, "JO_knee_L"), 70.0f},
                           Shot{"beside him", JointAt(*soldier, "JO_thoracic") + CVector3(1.0f, 0.0f, 0.0f), 70.0f}}) {
    Shoot(*soldier, shot.at, north, 10.0f);
    EXPECT_FLOAT_EQ(Health(*soldier), shot.health) << shot.where;
    Gameloop_Update(&g_StaticScreen);
  }

  // A head shot kills him; the death fade his death starts drops his item half way.
  GameObjectFactory& statics = StaticObjectFactory::GetStaticObjectPool();
  const int32_t staticsBefore = statics.GetUsed();
  Shoot(*soldier, JointAt(*soldier, "JO_head"), north, 100.0f);
  EXPECT_EQ(soldier->GetAgent().GetHealthController().GetHealthState(), AI::Life::Health::kDead);
  // His death starts with his agent's next update.
  soldier->GetAgent().Update(1.0f);
  EXPECT_NEAR(soldier->GetDeathMatrix().GetPos().y, 50.0f, 0.01f);
  float ticks = 0.0f;  // game time of the fade's frames, in 1/59.94 s
  for (int frame = 0; frame < 400 && !soldier->IsDeathDropDone(); ++frame) {
    Gameloop_Update(&g_StaticScreen);
    if (!soldier->GetAgent().IsInEncounter()) ticks += g_frameDel.load();
  }
  ASSERT_TRUE(soldier->IsDeathDropDone());
  EXPECT_NEAR(ticks, 90.0f, 3.0f);  // a second and a half: the delay of half and half the 2 s fade
  EXPECT_EQ(statics.GetUsed(), staticsBefore + 1);
  soldier->TriggerScriptEvent(CSoldierObject::kDeathDropEvent, nullptr);  // the clip's drop comes too late
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(statics.GetUsed(), staticsBefore + 1);

  // The checkpoint keeps the wounded Allied soldier's state; the dead one is sent back
  // to his spawner when it is restored.
  Shoot(*other, JointAt(*other, "JO_thoracic"), CVector3(0.0f, -1.0f, 0.0f), 20.0f);
  ASSERT_FLOAT_EQ(Health(*other), 80.0f);
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  ASSERT_TRUE(checkpoints.IsCheckpointValid());
  other->SetPosition(CVector3(-35.0f, 65.0f, 0.0f));
  AI::Life::HealEvent heal;
  heal.InitializeAsGenericHeal(20.0f);
  other->HandleEventOrMessage(heal);
  ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_FLOAT_EQ(Health(*other), 80.0f);
  EXPECT_NEAR(other->GetPosition().x, -30.0f, 0.01f);
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(IAnimObjectFactory::GetSingleton()->GetSoldierPool().GetUsed(), 1);
}

// A killed soldier's death as the frames run it: the level's death clip (the death
// action its observer, no blend), then at full AI detail the ragdoll he falls on into
// (none at a reduced one, where the death is over when the clip ends), then the 2 s
// fade, after which he is gone from his pool.
TEST_F(DemoSoldiers, AKilledSoldierDiesFallsFadesAndIsRemoved) {
  struct Case {
    int32_t aiLevel;
    bool ragdoll;
  };
  IAnimObjectFactory& factory = *IAnimObjectFactory::GetSingleton();
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.aiLevel);
    CSoldierObject* soldier = testsupport::CreateLevelSoldier("FacingRifleman");
    ASSERT_NE(soldier, nullptr);
    const int32_t used = factory.GetSoldierPool().GetUsed();
    Gameloop_Update(&g_StaticScreen);
    CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
    checkpoints.StoreCheckpoint();  // restored during the fade, below
    // Exactly his health: 0 is dead. (Out of full detail only the player's shots
    // would reach him: the level of detail drops after the shot, before his death.)
    Shoot(*soldier, JointAt(*soldier, "JO_thoracic"), CVector3(0.0f, 1.0f, 0.0f), Health(*soldier));
    ASSERT_FLOAT_EQ(Health(*soldier), 0.0f);
    soldier->GetAgent().SetAILOD(c.aiLevel);
    Gameloop_Update(&g_StaticScreen);

    // His death clip plays first.
    SoldierAI& agent = soldier->GetAgent();
    EXPECT_TRUE(agent.IsDeathQueued());
    const auto* task = soldier->GetChoreographer().GetContext(nullptr);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->substateId, AI::TacticHitReaction::kDeathAnimation);
    ASSERT_TRUE(task->task);
    EXPECT_TRUE(task->task->Busy());
    EXPECT_FALSE(task->task->IsNull());
    EXPECT_EQ(soldier->GetAnimationController().GetLastBlendTime(), 0.0f);
    EXPECT_FALSE(soldier->GetChoreographer().IsRagdoll());
    ASSERT_EQ(agent.Actions().GetNumActions(), 2);
    ASSERT_EQ(agent.Actions().GetAction(0)->GetType(), AI::DeathAction::kType);
    auto* death = static_cast<AI::DeathAction*>(agent.Actions().GetAction(0));
    // 1.2 s later it ends: at full AI detail the body falls on into its ragdoll, else
    // the death is over.
    int frames = 0;
    for (; frames < 200 && !soldier->GetChoreographer().IsRagdoll() &&
           agent.Actions().GetAction(0)->GetType() == AI::DeathAction::kType;
         ++frames) {
      Gameloop_Update(&g_StaticScreen);
    }
    EXPECT_GT(frames, 30);  // frames of two retraces: 36 to the clip's end
    EXPECT_LT(frames, 42);
    EXPECT_EQ(soldier->IsRagDollEnabled(), c.ragdoll);
    EXPECT_EQ(soldier->GetChoreographer().IsRagdoll(), c.ragdoll);
    if (c.ragdoll) {
      ASSERT_EQ(agent.Actions().GetNumActions(), 2);
      EXPECT_TRUE(death->IsRagdolled());
      EXPECT_EQ(soldier->GetAnimationController().GetReflexObserver(),
                static_cast<ORVO::Reflex::IReflexObserver*>(death));
      // The ragdoll falls until it settles; its end ends the death.
      frames = 0;
      for (; frames < 300 && agent.Actions().GetAction(0)->GetType() == AI::DeathAction::kType; ++frames) {
        Gameloop_Update(&g_StaticScreen);
      }
      EXPECT_GT(frames, 30);
      EXPECT_LT(frames, 300);
      EXPECT_FALSE(soldier->GetAnimationController().IsRagdollActive());
    }
    ASSERT_EQ(agent.Actions().GetNumActions(), 1);
    EXPECT_EQ(agent.Actions().GetAction(0)->GetType(), AI::DieAction::kType);

    // The fade runs 2 s from the die action's first frame; then the body is removed.
    Gameloop_Update(&g_StaticScreen);
    float ticks = g_frameDel.load();
    EXPECT_FALSE(agent.IsInEncounter());
    const CVector3 fallen = soldier->GetPosition();
    for (int frame = 0; frame < 300 && factory.GetSoldierPool().GetUsed() == used; ++frame) {
      // The body lies where it fell (or stands, without a ragdoll) while it fades, and
      // a checkpoint from before his death leaves it there.
      EXPECT_LT(soldier->GetPosition().DistanceSquared(fallen), 0.01f) << frame;
      if (frame == 10) {
        ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
        EXPECT_EQ(soldier->IsRagDollEnabled(), c.ragdoll);
      }
      Gameloop_Update(&g_StaticScreen);
      ticks += g_frameDel.load();
    }
    EXPECT_EQ(factory.GetSoldierPool().GetUsed(), used - 1);
    EXPECT_NEAR(ticks, 120.0f, 4.0f);
  }
}

// A fallen soldier given no item drops what his side's drop table picks: the Axis
// table of the level gives its ammunition (marked as an Axis drop) whichever way it
// picks, the Allied one names no item, so nothing drops.
// Dropped items in the scene marked as Axis drops.
int32_t AxisDrops() {
  int32_t count = 0;
  for (CSceneTreeNodeIter node(&CScene::g_scene.GetRoot()); node; ++node) {
    const CStaticObject* item = SceneNodeCast<CStaticObject>(node.Get());
    if (item != nullptr && item->IsDumpObject() && item->IsAxisDrop()) ++count;
  }
  return count;
}

TEST_F(DemoSoldiers, ASoldierWithoutHisOwnItemDropsWhatHisSidesTableGives) {
  struct Case {
    const char* name;  // an Axis rifleman and an Allied sentry the level defines
    int32_t dropped;
  };
  GameObjectFactory& statics = StaticObjectFactory::GetStaticObjectPool();
  for (const Case& c : {Case{"SideRifleman", 1}, Case{"SideSentry", 0}}) {
    CSoldierObject* soldier = testsupport::CreateLevelSoldier(c.name);
    ASSERT_NE(soldier, nullptr) << c.name;
    Gameloop_Update(&g_StaticScreen);
    const int32_t before = statics.GetUsed();
    const int32_t axisDropsBefore = AxisDrops();
    Shoot(*soldier, JointAt(*soldier, "JO_head"), CVector3(0.0f, 1.0f, 0.0f), 200.0f);
    ASSERT_EQ(soldier->GetAgent().GetHealthController().GetHealthState(), AI::Life::Health::kDead) << c.name;
    for (int frame = 0; frame < 400 && !soldier->IsDeathDropDone(); ++frame) Gameloop_Update(&g_StaticScreen);
    ASSERT_TRUE(soldier->IsDeathDropDone()) << c.name;
    EXPECT_EQ(statics.GetUsed(), before + c.dropped) << c.name;
    EXPECT_EQ(AxisDrops(), axisDropsBefore + c.dropped) << c.name;
  }
}

// A soldier's voice stream opens his jaw a quarter at a time as the frames run, and a
// silent frame closes it again; his checkpoint keeps where locomotion asked him to be.
TEST_F(DemoSoldiers, HisVoiceMovesHisJawAndHisCheckpointKeepsTheRequestedPlacement) {
  CSoldierObject* soldier = testsupport::CreateLevelSoldier("NorthRifleman");
  ASSERT_NE(soldier, nullptr);
  Gameloop_Update(&g_StaticScreen);
  SoldierAnimationController& animation = soldier->GetAnimationController();
  EXPECT_EQ(soldier->GetSkeleton()->GetScale(), SoldierAnimationController::GetSoldierSkeletonScale());

  // The sound engine runs the soldier's filter on his voice stream.
  const StreamFilterDef& filter = soldier->GetLipSyncFilterDef().GetFilterDef();
  ASSERT_GE(filter.handle, 0);
  StreamFilterInstance stream;
  filter.create(&stream, filter.handle, 0);
  float voice[2] = {-16384.0f, 100.0f};  // half of full scale: a jaw of 0.5
  float out[2] = {};
  const float jaw[] = {0.25f, 0.5f, 0.25f, 0.0f};  // voiced, voiced, silent, stream ended
  for (int frame = 0; frame < 4; ++frame) {
    if (frame < 2) {
      EXPECT_EQ(filter.update(&stream, 2, voice, out, 0), 2);
    }
    if (frame == 3) filter.restore(&stream);
    Gameloop_Update(&g_StaticScreen);
    EXPECT_EQ(animation.GetChoreographer().GetJawValue(), jaw[frame]) << frame;
  }

  const CVector3 standing = soldier->GetPosition();
  animation.SetNpcPositionOrientation(CVector3(21.0f, 52.0f, 30.0f), 0.75f);
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  ASSERT_TRUE(checkpoints.IsCheckpointValid());
  animation.SetNpcPositionOrientation(CVector3(0.0f, 0.0f, 0.0f), -1.0f);
  ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(animation.GetNpcPosition().x, 21.0f);
  EXPECT_EQ(animation.GetNpcPosition().y, 52.0f);
  EXPECT_EQ(animation.GetNpcPosition().z, standing.z);
  EXPECT_EQ(animation.GetNpcHeading(), 0.75f);
}

// The demo's start as the program runs it: when the level starts it makes what it
// places: an Axis rifleman standing ahead of the player, an Allied sentry coming down
// on his parachute at the archetype's speed, a second rifleman on his patrol route, a
// third holding his rig point, the two squads' five soldiers, and the player's body pair, following the avatar and
// drawn in every view but the player's own. The soldiers it defines to be made later
// are not made.
TEST(DemoStart, TheLevelMakesItsSoldiersAndThePlayersBody) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), 34);
  std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  ASSERT_EQ(soldiers.size(), 9u);
  // The standing rifleman and the paratrooper are the first two placed; the rifleman on
  // patrol is the one with a route.
  CSoldierObject* patrol = nullptr;
  for (CSoldierObject* soldier : soldiers) {
    if (soldier->GetAgent().GetPatrolRoute() != 0) patrol = soldier;
  }
  ASSERT_NE(patrol, nullptr);
  EXPECT_EQ(patrol->GetAgent().GetPatrolRoute(), Id("NorthPatrol"));
  EXPECT_EQ(patrol->GetTeam(), CSoldierObject::kAxis);
  soldiers.resize(2);
  CSoldierObject* rifleman = soldiers[0]->IsParachuting() ? soldiers[1] : soldiers[0];
  CSoldierObject* paratrooper = soldiers[0]->IsParachuting() ? soldiers[0] : soldiers[1];
  EXPECT_FALSE(rifleman->IsParachuting());
  EXPECT_TRUE(paratrooper->IsParachuting());
  EXPECT_EQ(rifleman->GetTeam(), CSoldierObject::kAxis);
  EXPECT_EQ(paratrooper->GetTeam(), CSoldierObject::kAllied);
  EXPECT_NEAR(rifleman->GetPosition().x, 4.0f, 1e-3f);
  EXPECT_NEAR(rifleman->GetPosition().y, 18.0f, 1e-3f);
  // The parachute, the swing door, the explosive barrel, the breakable crate, the
  // side door, the hoist, the cart, the supply drop's crate and parachute, the still
  // sign and the signal post by the exit.
  EXPECT_EQ(SmartObject::Factory::GetPool().GetUsed(), 11);
  for (CSoldierObject* soldier : soldiers) {
    ASSERT_NE(soldier->GetBodyRenderNode(), nullptr);
    EXPECT_EQ(soldier->GetBodyRenderNode()->m_inScene, 1);
  }
  // The rifleman's type has a head model: his head is drawn by a node of its own,
  // centred on his head joint; the sentry's has none.
  const CAnimObjDef* riflemanType = IAnimObjectFactory::GetHandler()->FindDefinition(Id("Rifleman"));
  ASSERT_NE(riflemanType, nullptr);
  ASSERT_NE(riflemanType->meshes[1][0], nullptr);
  CSkinnedRenderNode* head = rifleman->GetHeadRenderNode();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->m_inScene, 1);
  ASSERT_TRUE(head->GetCurrentMesh());
  EXPECT_EQ(head->GetCurrentMesh()->GetModel(), riflemanType->meshes[1][0]->GetModel(0));
  EXPECT_EQ(rifleman->GetHeadJoint(), rifleman->GetSkeleton()->FindJoint("JO_head"));
  EXPECT_GE(rifleman->GetHeadJoint(), 0);
  EXPECT_EQ(paratrooper->GetHeadRenderNode(), nullptr);

  CAvatarBodyPair* pair = PlacedCharacters::GetPlayerBody(0);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->GetSkin(), Id("PlayerBody"));
  CAvatarBody* body = pair->GetActiveBody();
  ASSERT_NE(body, nullptr);
  CSkinnedRenderNode* node = body->GetBodyRenderNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->m_inScene, 1);
  EXPECT_EQ(node->m_drawEnabled, 1);
  EXPECT_EQ(node->m_playerFilterOn, 1);  // every view but the player's own
  EXPECT_EQ(node->m_playerId, 0);

  const float startHeight = paratrooper->GetPosition().z;
  float seconds = 0.0f;
  for (int frame = 0; frame < 60; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    seconds += g_frameDel.load() * kSecondsPerTick;
  }
  const float speed = (startHeight - paratrooper->GetPosition().z) / seconds;
  EXPECT_GE(speed, 4.0f - 0.01f);
  EXPECT_LE(speed, 6.0f + 0.01f);
  EXPECT_NEAR(rifleman->GetPosition().y, 18.0f, 1e-3f);
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  EXPECT_NEAR(body->SceneNode::GetPosition().x, avatar->GetPosition().x, 1e-3f);
  EXPECT_NEAR(body->SceneNode::GetPosition().y, avatar->GetPosition().y, 1e-3f);
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), 0);
  EXPECT_EQ(PlacedCharacters::GetPlayerBody(0), nullptr);
}

// The level as the program loads it: its clip bank is installed and the rifleman's idle
// bends his joints away from the bind pose and on from frame to frame; his skinning
// matrices follow his skeleton.
TEST(DemoStart, TheRiflemansIdleMovesHisJointsFromFrameToFrame) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  ASSERT_NE(ORVO::Character::g_pBank, nullptr);
  EXPECT_NE(ORVO::Character::g_pBank->Find(Id("NONCOVER-STAND-IDLE")), nullptr);
  CSoldierObject* rifleman = LevelRifleman();
  ASSERT_NE(rifleman, nullptr);
  const ORVO::Character::Skeleton& skeleton = rifleman->GetPoseSkeleton();
  const int joints = skeleton.GetNumJoints();
  ASSERT_EQ(joints, 24);
  // The bind pose, as the skeleton data holds it.
  ORVO::Character::Skeleton bound;
  bound.Bind(skeleton.GetData());
  auto snapshot = [&](const ORVO::Character::Skeleton& from) {
    std::vector<float> values;
    for (int joint = 0; joint < joints; ++joint) {
      const CMatrix& matrix = *from.GetMatrix(joint);
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) values.push_back(matrix.m[row][column]);
      }
    }
    return values;
  };
  auto distance = [](const std::vector<float>& a, const std::vector<float>& b) {
    float most = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::fabs(a[i] - b[i]));
    return most;
  };
  const std::vector<float> bind = snapshot(bound);
  std::vector<float> last = snapshot(skeleton);
  int changed = 0;
  for (int frame = 0; frame < 10; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    const std::vector<float> now = snapshot(skeleton);
    if (distance(now, last) > 1e-4f) ++changed;
    EXPECT_GT(distance(now, bind), 0.01f) << frame;
    last = now;
  }
  EXPECT_EQ(changed, 10);
  // His skinning matrices: the transposed product of each joint's inverse bind matrix
  // and its global matrix.
  skeleton.PrepForSkinning();
  const int elbow = skeleton.FindJoint("JO_elbow_L");
  ASSERT_GE(elbow, 0);
  CMatrix skin;
  ORVO::Character::Math::Multiply(skin, *skeleton.GetMatrix(elbow), skeleton.GetData()->GetJoint(elbow).inverseBind.Get());
  const auto& written = ORVO::Character::Skeleton::s_pAnimationBuffer[elbow];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_NEAR(static_cast<float>(written.m[row][column]), skin.m[column][row], 1e-5f) << row << column;
    }
  }
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(ORVO::Character::g_pBank, nullptr);
}

}  // namespace

// The demo level's animation graphs, as the program loads them: the soldier's state
// file comes in with the level stream, the rifleman asks for its substates by name
// (raising the rifle into the aim goes through the motion graph's bridging clip, all
// inside a cross-fade out of his idle) and his pose follows; the level's end forgets
// the graphs.
TEST(DemoStart, TheRiflemanChangesStateThroughHisAnimationGraphAndHisPoseFollows) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const uint32_t graph = SoldierAnimationController::kSoldierGraph;
  ASSERT_TRUE(ORVO::Character::State::Load("soldier"));
  for (const char* substate : {"NONCOVER-STAND-IDLE", "walk", "fire", "raise", "hit", "death"}) {
    EXPECT_TRUE(ORVO::Anim::Pose::TaskFactory::ControlExists(graph, ZQ::CRC32::CalcString(substate))) << substate;
  }
  RTRMotionGraph::TransitionData bridge;
  ASSERT_TRUE(RTRMotionGraph::LookUpTransitionToDest(ZQ::CRC32::CalcString("standing"), ZQ::CRC32::CalcString("aiming"), bridge));
  EXPECT_EQ(bridge.substateId, ZQ::CRC32::CalcString("raise"));
  CSoldierObject* rifleman = LevelRifleman();
  ASSERT_NE(rifleman, nullptr);
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  ORVO::Anim::Pose::Choreographer& choreographer = rifleman->GetChoreographer();
  // Standing is the walk blend at rest, its expressions read from the soldier.
  EXPECT_NE(dynamic_cast<ORVO::Anim::Pose::MatrixBlend*>(choreographer.GetContext(nullptr)->task.Get()), nullptr);
  EXPECT_EQ(choreographer.GetCorePose(), ZQ::CRC32::CalcString("standing"));
  const ORVO::Character::Skeleton& skeleton = rifleman->GetPoseSkeleton();
  auto snapshot = [&] {
    std::vector<CMatrix> matrices;
    for (int joint = 0; joint < skeleton.GetNumJoints(); ++joint) matrices.push_back(*skeleton.GetMatrix(joint));
    return matrices;
  };
  const std::vector<CMatrix> idle = snapshot();

  ASSERT_TRUE(choreographer.AddTask("soldier:fire", nullptr, nullptr, nullptr, false, 0.2f));
  auto* transition = dynamic_cast<ORVO::Anim::Pose::Transition*>(choreographer.GetContext(nullptr)->task.Get());
  ASSERT_NE(transition, nullptr);
  for (int frame = 0; frame < 20; ++frame) Gameloop_Update(&g_StaticScreen);
  // The fire clip raises the arms and kicks the chest back: the pose is not the idle's.
  const std::vector<CMatrix> firing = snapshot();
  float moved = 0.0f;
  for (size_t joint = 0; joint < idle.size(); ++joint) {
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        moved = std::max(moved, std::fabs(firing[joint].m[row][column] - idle[joint].m[row][column]));
      }
    }
  }
  EXPECT_GT(moved, 0.1f);
  EXPECT_EQ(choreographer.GetCorePose(), ZQ::CRC32::CalcString("aiming"));
  EXPECT_FALSE(choreographer.AddTask("soldier:no-such-substate", nullptr, nullptr, nullptr, false, 0.0f));
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_FALSE(ORVO::Character::State::Load("soldier"));
  EXPECT_FALSE(ORVO::Anim::Pose::TaskFactory::ControlExists(graph, ZQ::CRC32::CalcString("walk")));
}

// The level's rifleman shot dead as the game loop runs: his agent's death request
// takes him from his standing blend into his death clip, whose end hands his body to
// the ragdoll; from then on the ragdoll's bodies carry his joints as he falls.
TEST(DemoStart, TheRiflemanShotDeadPlaysHisDeathAndThenHisRagdollDrivesHisPose) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CSoldierObject* rifleman = LevelRifleman();
  ASSERT_NE(rifleman, nullptr);
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  ORVO::Anim::Pose::Choreographer& choreographer = rifleman->GetChoreographer();
  ASSERT_NE(choreographer.GetContext(nullptr), nullptr);
  EXPECT_EQ(choreographer.GetContext(nullptr)->substateId, CSoldierObject::kStandingIdle);
  EXPECT_NE(dynamic_cast<ORVO::Anim::Pose::MatrixBlend*>(choreographer.GetContext(nullptr)->task.Get()), nullptr);

  Shoot(*rifleman, JointAt(*rifleman, "JO_thoracic"), CVector3(0.0f, 1.0f, 0.0f), Health(*rifleman));
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(choreographer.GetContext(nullptr)->substateId, AI::TacticHitReaction::kDeathAnimation);
  EXPECT_FALSE(choreographer.IsRagdoll());
  int frames = 0;
  for (; frames < 120 && !choreographer.IsRagdoll(); ++frames) Gameloop_Update(&g_StaticScreen);
  ASSERT_TRUE(choreographer.IsRagdoll());
  ORVO::Anim::Pose::Ragdoll* ragdoll = choreographer.GetRagdoll();
  ASSERT_NE(ragdoll, nullptr);
  Gameloop_Update(&g_StaticScreen);
  ASSERT_TRUE(ragdoll->IsInitialized());

  // Each joint with a body keeps its place on the body while the body moves: the
  // frame's pose is written from the bodies as the previous frame's physics step left
  // them.
  namespace kit = kestrel::physics;
  auto bodyAt = [&](const char* joint) {
    kit::Vec3 position;
    kit::Quat rotation;
    kit::GetTransform(ragdoll->GetBody(rifleman->GetPoseSkeleton().FindJoint(joint)), position, rotation);
    return CVector3(position.x, position.y, position.z);
  };
  const char* joints[] = {"JO_pelvis", "JO_thoracic", "JO_knee_R"};
  CVector3 bodies[3];
  for (int j = 0; j < 3; ++j) bodies[j] = bodyAt(joints[j]);
  Gameloop_Update(&g_StaticScreen);
  float apart[3];
  for (int j = 0; j < 3; ++j) apart[j] = (JointAt(*rifleman, joints[j]) - bodies[j]).Length();
  const CVector3 start = JointAt(*rifleman, "JO_thoracic");
  for (int frame = 0; frame < 20; ++frame) {
    for (int j = 0; j < 3; ++j) bodies[j] = bodyAt(joints[j]);
    Gameloop_Update(&g_StaticScreen);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR((JointAt(*rifleman, joints[j]) - bodies[j]).Length(), apart[j], 0.005f) << joints[j] << frame;
    }
  }
  // The body slumps on from where the death clip left it.
  EXPECT_GT((JointAt(*rifleman, "JO_thoracic") - start).Length(), 0.05f);
  kestrel::test::EndLevelByChangeRequest();
}

// The rifleman's type binds his uniform: once he is drawn, his body's "wall" texture
// shows the uniform's image; the sentry's type binds none.
TEST(DemoStart, TheRiflemanIsDrawnInHisUniform) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  AnimObjHandler* handler = IAnimObjectFactory::GetHandler();
  const CAnimObjDef* rifleman = handler->FindDefinition(Id("Rifleman"));
  const CAnimObjDef* sentry = handler->FindDefinition(Id("Sentry"));
  ASSERT_NE(rifleman, nullptr);
  ASSERT_NE(sentry, nullptr);
  ASSERT_EQ(rifleman->shapeFileCount[0], 1);
  EXPECT_EQ(sentry->shapeFileCount[0], 0);
  const void* uniform = SHAPE_fileshape(const_cast<void*>(rifleman->shapeFiles[0][0]), 0);
  ASSERT_NE(uniform, nullptr);
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  ZQGL::Model* body = rifleman->meshes[0][0]->GetModel(0);
  ASSERT_NE(body, nullptr);
  const ZQGL::TARList wall = body->GetTARList("wall");
  ASSERT_GT(wall.count, 0);
  EXPECT_EQ(wall.At(0)->GetShape(), uniform);
  kestrel::test::EndLevelByChangeRequest();
}

// The rifleman's standing idle chooses by his health each time it starts again (every
// two seconds, as the game loop runs): healthy, the walk blend at rest; wounded by a
// shot to seven tenths of his health or less, the wounded idle, bent over.
TEST(DemoStart, TheWoundedRiflemansIdleTurnsIntoTheWoundedIdle) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CSoldierObject* rifleman = LevelRifleman();
  ASSERT_NE(rifleman, nullptr);
  ORVO::Anim::Pose::Choreographer& choreographer = rifleman->GetChoreographer();
  auto idleTask = [&] { return choreographer.GetContext(nullptr)->task.Get(); };
  auto headPitch = [&] {
    const ORVO::Character::Skeleton& skeleton = rifleman->GetPoseSkeleton();
    return skeleton.GetMatrix(skeleton.FindJoint("JO_head"))->GetFront().z;
  };
  // Healthy, a new idle cycle is the blend again.
  Gameloop_Update(&g_StaticScreen);
  const ORVO::Anim::Pose::Task* first = idleTask();
  EXPECT_NE(dynamic_cast<const ORVO::Anim::Pose::MatrixBlend*>(first), nullptr);
  int frames = 0;
  for (; frames < 150 && idleTask() == first; ++frames) Gameloop_Update(&g_StaticScreen);
  EXPECT_LT(frames, 150);
  EXPECT_NE(dynamic_cast<const ORVO::Anim::Pose::MatrixBlend*>(idleTask()), nullptr);
  const float upright = headPitch();

  Shoot(*rifleman, JointAt(*rifleman, "JO_thoracic"), CVector3(0.0f, 1.0f, 0.0f), 40.0f);
  const float ratio = Health(*rifleman) / rifleman->GetAgent().GetHealthController().GetMaxHealth();
  ASSERT_GT(ratio, 0.0f);
  ASSERT_LE(ratio, 0.7f);
  // The hit makes him flinch at once; the flinch over, his standing idle starts again.
  const ORVO::Anim::Pose::Task* healthy = idleTask();
  for (frames = 0; frames < 150 && idleTask() == healthy; ++frames) Gameloop_Update(&g_StaticScreen);
  EXPECT_LT(frames, 150);
  EXPECT_EQ(choreographer.GetContext(nullptr)->substateId, SoldierAnimationController::kHitReactionSubstate);
  const ORVO::Anim::Pose::Task* flinch = idleTask();
  for (frames = 0; frames < 150 && idleTask() == flinch; ++frames) Gameloop_Update(&g_StaticScreen);
  EXPECT_LT(frames, 150);
  EXPECT_EQ(choreographer.GetContext(nullptr)->substateId, CSoldierObject::kStandingIdle);
  EXPECT_EQ(dynamic_cast<const ORVO::Anim::Pose::MatrixBlend*>(idleTask()), nullptr);
  for (int frame = 0; frame < 20; ++frame) Gameloop_Update(&g_StaticScreen);
  // His head hangs: it looks further down than when he stood healthy.
  EXPECT_LT(headPitch(), upright - 0.1f);
  kestrel::test::EndLevelByChangeRequest();
}

// The demo level played as the game loop runs it for 1,500 frames: the squads walk to
// their places and hold them, the patrol walks its route, the others stand. Whenever a
// living soldier has stood on one spot facing one way for a second, his pose (his
// joints' matrices) has changed during that second: once a walk is over he stands in his idle, aims and
// turns his head again rather than freezing in the walk's last pose.
TEST(DemoStart, EveryLivingSoldierKeepsMovingWhileHeStands) {
  constexpr int kFrames = 1500;
  constexpr int kSecond = 30;  // game-loop frames, two ticks each
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  struct Stance {
    CVector3 position{0.0f, 0.0f, 0.0f};
    float heading = 0.0f;
    std::vector<CMatrix> pose;
    int stillFrames = 0;  // frames on this spot, facing one way
    bool moved = false;   // the pose changed since the spot was reached or last checked
  };
  std::map<const CSoldierObject*, Stance> stances;
  auto poseOf = [](const CSoldierObject& soldier) {
    const ORVO::Character::Skeleton& skeleton = soldier.GetPoseSkeleton();
    std::vector<CMatrix> pose;
    for (int joint = 0; joint < skeleton.GetNumJoints(); ++joint) pose.push_back(*skeleton.GetMatrix(joint));
    return pose;
  };
  auto samePose = [](const std::vector<CMatrix>& a, const std::vector<CMatrix>& b) {
    if (a.size() != b.size()) return false;
    for (size_t j = 0; j < a.size(); ++j) {
      if (std::memcmp(&a[j], &b[j], sizeof(CMatrix)) != 0) return false;
    }
    return true;
  };
  int secondsStood = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
      if (!(Health(*soldier) > 0.0f) || soldier->IsParachuting()) {
        stances.erase(soldier);
        continue;
      }
      std::vector<CMatrix> pose = poseOf(*soldier);
      const CVector3 position = soldier->GetPosition();
      const float heading = soldier->GetAnimationController().GetOrientation();
      auto found = stances.find(soldier);
      if (found == stances.end() || position.DistanceXY(found->second.position) > 1e-4f ||
          std::fabs(heading - found->second.heading) > 1e-4f) {
        Stance fresh;
        fresh.position = position;
        fresh.heading = heading;
        fresh.pose = std::move(pose);
        stances[soldier] = std::move(fresh);
        continue;
      }
      Stance& stance = found->second;
      if (!samePose(pose, stance.pose)) stance.moved = true;
      stance.pose = std::move(pose);
      if (++stance.stillFrames % kSecond != 0) continue;
      EXPECT_TRUE(stance.moved) << "the soldier at (" << position.x << ", " << position.y
                                << ") stood frozen for a second up to frame " << frame;
      stance.moved = false;
      ++secondsStood;
    }
  }
  // The squads' members stood at their places for much of the run.
  EXPECT_GT(secondsStood, 40);
  kestrel::test::EndLevelByChangeRequest();
}

// A walk to a place straight behind the rifleman, after a task in a rig left him in its
// idle's stance (a pose no step starts from), first turns him on the spot and then
// walks him there: the walk sets off from where the turn left him.
TEST(DemoStart, ARiflemanSentBehindHimselfFromARigsIdleTurnsAndWalksThere) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CSoldierObject* rifleman = LevelRifleman();
  ASSERT_NE(rifleman, nullptr);
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  SoldierAI& agent = rifleman->GetAgent();
  agent.Actions().ClearActionList();
  SoldierAnimationController& controller = rifleman->GetAnimationController();
  const float heading = controller.GetOrientation();
  controller.GetLocomotionPersistantInfo().SetInfo(heading, NameCrc("standing"), LOCOMOTION::AD_NONE);
  const CVector3 from = rifleman->GetPosition();
  const CVector3 behind = from + CVector3(std::sin(heading), -std::cos(heading), 0.0f) * 5.0f;
  agent.Actions().AddAction(std::make_unique<CLocomotionAction>(CLocomotionAction::WayPoints{behind}));
  for (int frame = 0; frame < 360; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_LT(rifleman->GetPosition().DistanceXY(behind), 1.0f) << "he never walked behind himself";
  kestrel::test::EndLevelByChangeRequest();
}

namespace {

// The rifleman walking 12 units ahead through the game loop, shot in the chest (lightly)
// `shotFrame` frames into the walk when that is not negative: his chest joint's
// orientation in his own space, frame by frame, and whether the walk's planner showed
// a hit reaction.
struct ShotWalk {
  std::vector<CMatrix> chest;
  bool reacted = false;
  bool fullDetail = false;  // the full-detail planner walked him
};

ShotWalk WalkAndShoot(int shotFrame, int frames) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  ShotWalk walk;
  CSoldierObject* rifleman = LevelRifleman();
  EXPECT_NE(rifleman, nullptr);
  if (rifleman == nullptr) {
    kestrel::test::EndLevelByChangeRequest();
    return walk;
  }
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  SoldierAI& agent = rifleman->GetAgent();
  agent.Actions().ClearActionList();
  // Straight ahead (heading 0 faces +y, a positive heading turns left): no turn first.
  const CVector3 from = rifleman->GetPosition();
  const float heading = rifleman->GetAnimationController().GetOrientation();
  const CVector3 ahead(-std::sin(heading), std::cos(heading), 0.0f);
  agent.Actions().AddAction(std::make_unique<CLocomotionAction>(CLocomotionAction::WayPoints{from + ahead * 12.0f}));
  const ORVO::Character::Skeleton& skeleton = rifleman->GetPoseSkeleton();
  const int chest = skeleton.FindJoint("JO_thoracic");
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == shotFrame) Shoot(*rifleman, JointAt(*rifleman, "JO_thoracic"), ahead * -1.0f, 5.0f);
    Gameloop_Update(&g_StaticScreen);
    walk.chest.push_back(*skeleton.GetMatrix(chest));
    const AIAction* action = agent.Actions().GetAction(0);
    if (action == nullptr || action->GetType() != CLocomotionAction::kType) continue;
    const auto* planner =
        dynamic_cast<const HighResMotionPlanning*>(static_cast<const CLocomotionAction*>(action)->GetSolver());
    if (planner == nullptr) continue;
    walk.fullDetail = true;
    if (planner->IsHitReactionActive()) walk.reacted = true;
  }
  EXPECT_GT(Health(*rifleman), 0.0f);
  kestrel::test::EndLevelByChangeRequest();
  return walk;
}

// The angle in degrees between the front axes of two joint matrices.
float DegreesApart(const CMatrix& a, const CMatrix& b) {
  const float cosine = std::clamp(a.GetFront().Dot(b.GetFront()) / (a.GetFront().Length() * b.GetFront().Length()),
                                  -1.0f, 1.0f);
  return std::acos(cosine) * 180.0f / 3.14159265f;
}

}  // namespace

// Shot while he walks, the rifleman flinches without stopping: his chest leaves the
// walk's pose for the level's generic hit reaction (it bends back), and once the
// reaction's span (four times the flinch's 0.6 seconds) is over it walks as the
// rifleman never shot does.
TEST(DemoStart, ARiflemanShotWhileWalkingFlinchesAndWalksOn) {
  constexpr int kShotFrame = 20;
  constexpr int kSpanFrames = 72;  // 2.4 seconds of game-loop frames, two ticks each
  constexpr int kFrames = kShotFrame + kSpanFrames + 30;
  const ShotWalk calm = WalkAndShoot(-1, kFrames);
  const ShotWalk shot = WalkAndShoot(kShotFrame, kFrames);
  ASSERT_EQ(calm.chest.size(), shot.chest.size());
  ASSERT_TRUE(shot.fullDetail);
  EXPECT_FALSE(calm.reacted);
  EXPECT_TRUE(shot.reacted);
  for (int frame = 0; frame < kShotFrame; ++frame) ASSERT_LT(DegreesApart(calm.chest[frame], shot.chest[frame]), 1e-3f);
  float most = 0.0f;
  for (int frame = kShotFrame; frame < kShotFrame + kSpanFrames; ++frame)
    most = std::max(most, DegreesApart(calm.chest[frame], shot.chest[frame]));
  EXPECT_GT(most, 10.0f);
  for (int frame = kShotFrame + kSpanFrames + 5; frame < kFrames; ++frame)
    EXPECT_LT(DegreesApart(calm.chest[frame], shot.chest[frame]), 0.5f) << frame;
}

}  // namespace demo_soldiers_test
