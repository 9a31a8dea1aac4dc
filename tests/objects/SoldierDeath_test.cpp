// A soldier's death: the death matrix and the death drop, the death the agent queues
// (a ragdoll at full detail only), the dropped weapon's speed, the drop tables, and the
// checkpoint record that brings a soldier back or sends a dead one back.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/objects/SoldierTestSupport.h"
#include "ai/agent/SoldierAI.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "objects/TeamSpriteFields.h"
#include "scene/CSimNodeFactory.h"

// This file's names stay its own when test files are compiled together.
namespace soldier_death_test {

using namespace soldier_test;

namespace {

TEST_F(Soldiers, ACheckpointStoresTheSoldierOnItsRigOrOnTheGroundUnderHim) {
  AddWall(CVector3(0.0f, 0.0f, -0.5f), CVector3(20.0f, 20.0f, 0.5f));  // a floor whose top is z 0
  // No navigation network is loaded: the point stays where it is.
  CVector3 point(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(AI::Pathfinding::PathfinderManager::Instance()->GetClosestPointAndPathNode(point), nullptr);
  EXPECT_FLOAT_EQ(point.z, 3.0f);
  struct Case {
    uint32_t rigType;  // 0: no rig
    float x, y, z, heading;
  };
  for (const Case& c : {Case{0, 1.0f, 2.0f, 0.0f, 0.25f}, Case{0x1234, 1.0f, 2.0f, 0.0f, 0.25f},
                        Case{0x4CC9A9C1, 4.1f, 5.0f, 6.0f, -1.5707964f}}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    soldier.SetPosition(CVector3(1.0f, 2.0f, 1.0f));  // a unit above the floor
    soldier.SetOrientation(0.25f);
    TestRig rig(c.rigType, 0);
    if (c.rigType != 0) soldier.GetAgent().GetRigController().SetRig(rig.Get());
    CVector3 position = soldier.GetPosition();
    float heading = soldier.GetOrientation();
    soldier.CheckpointPlacement(position, heading);
    EXPECT_NEAR(position.x, c.x, 1e-4f) << std::hex << c.rigType;
    EXPECT_NEAR(position.y, c.y, 1e-4f) << std::hex << c.rigType;
    EXPECT_NEAR(position.z, c.z, 1e-3f) << std::hex << c.rigType;
    EXPECT_FLOAT_EQ(heading, c.heading) << std::hex << c.rigType;
    soldier.GetAgent().GetRigController().SetRig(nullptr);
  }
}

TEST_F(Soldiers, DeathKeepsTheDeathMatrixAndTheDeathDropHappensOnce) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(4.0f, 5.0f, 0.0f));
  TestBullet bullet;
  Shoot(soldier, bullet, CVector3(4, 8, 1.7f), CVector3(4, 7, 1.7f), 80.0f);
  EXPECT_EQ(soldier.GetAgent().GetHealthController().GetHealthState(), AI::Life::Health::kDead);
  // The agent's next update starts the death.
  EXPECT_FALSE(soldier.GetAgent().GetIsDying());
  soldier.GetAgent().Update(1.0f);
  EXPECT_TRUE(soldier.GetAgent().GetIsDying());
  EXPECT_FLOAT_EQ(soldier.GetDeathMatrix().GetPos().x, 4.0f);
  // A dead soldier without rigs still snaps to the terrain.
  soldier.SetWorldRegistrationPolicy();
  EXPECT_EQ(soldier.GetProxy()->GetMotionState(), Physics::Character::Proxy::sm_stateSnapToTerrain);

  soldier.FadeOut(1.0f);
  int updates = 0;
  while (!soldier.IsDeathDropDone() && updates < 200) {
    soldier.PostUpdate(1.0f);
    soldier.BeginUpdate(1.0f);
    ++updates;
  }
  EXPECT_TRUE(soldier.IsDeathDropDone());
  // Half of the fade after its delay of half: three quarters of 59.94 frames.
  EXPECT_NEAR(updates, 46, 2);
  soldier.TriggerScriptEvent(CSoldierObject::kDeathDropEvent, nullptr);
  EXPECT_TRUE(soldier.IsDeathDropDone());
}

// Hears what a dying soldier tells: his death (the agent and its health) and the
// "IDied" message (the soldier its data).
class DeathWitness : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() == AI::NpcDiedEvent::kUID) {
      const auto& died = static_cast<AI::NpcDiedEvent&>(event);
      agent = &died.GetAgent();
      health = &died.GetHealth();
    }
    const BSMessageEvent* message = event.AsBSMessageEvent();
    if (message != nullptr && message->GetUID() == ScriptMessage::kIDied) {
      ++messages;
      payload = message->GetPayload();
    }
    return false;
  }
  const SoldierAI* agent = nullptr;
  const AI::Life::Health* health = nullptr;
  int messages = 0;
  void* payload = nullptr;
};

TEST_F(Soldiers, ADyingSoldierTellsHisListenerAndEverybodyTouchesOnlyTheWorldAndIsReportedWhenHeFades) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  SoldierAI& agent = soldier.GetAgent();
  DeathWitness listener;
  DeathWitness everybody;
  soldier.SetDeathListener(&listener);
  ASSERT_TRUE(EventReceivers::Add(everybody));
  DamageEvent event;
  event.InitializeAsGenericDamage(nullptr, &soldier, 150.0f);
  soldier.HandleEventOrMessage(event);
  agent.Update(1.0f);
  EventReceivers::Remove(everybody);
  ASSERT_TRUE(agent.GetIsDying());
  EXPECT_EQ(listener.agent, &agent);
  EXPECT_EQ(listener.health, &agent.GetHealthController());
  EXPECT_EQ(listener.messages, 0);  // the listener is nobody's broadcast receiver
  EXPECT_EQ(everybody.messages, 1);
  EXPECT_EQ(everybody.payload, static_cast<void*>(static_cast<SceneNode*>(&soldier)));
  EXPECT_EQ(soldier.GetCollisionId(), static_cast<uint32_t>(CLSN_ID_ENVIRONMENT_ONLY));
  // Dying is one way and told once.
  agent.SetIsDying(true);
  EXPECT_EQ(everybody.messages, 1);
  // The encounter hears of the death when the body starts to fade.
  const int killedBefore = AI::EncounterManager::GetRecentlyKilledAxisCount();
  for (int frame = 0; frame < 400 && agent.IsInEncounter(); ++frame) {
    soldier.GetAnimationController().OnPlaybackCycleEnd();
    agent.Update(1.0f);
  }
  ASSERT_FALSE(agent.IsInEncounter());
  EXPECT_EQ(AI::EncounterManager::GetRecentlyKilledAxisCount(), killedBefore + 1);
}

TEST_F(Soldiers, OnlyADyingSoldierSentOutOfDetailIsRemovedAtOnce) {
  struct Case {
    bool dying;
    int32_t level;
    bool removed;
  };
  for (const Case& c : {Case{true, 2, true}, Case{true, 1, false}, Case{false, 2, false}}) {
    SCOPED_TRACE(testing::Message() << "dying " << c.dying << ", level " << c.level);
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    if (c.dying) soldier.GetAgent().SetIsDying(true);
    soldier.GetAgent().SetAILOD(c.level);
    EXPECT_EQ(CDestructorQueue::IsQueued(&soldier), c.removed);
    CDestructorQueue::Execute();
  }
}

TEST(DeathAnimation, AnExplosionsDeathIsChosenWhateverItsKindAnyOtherKillPlaysThePlainOne) {
  struct Case {
    const char* kill;
    bool explosion;
    int32_t kind;
    uint32_t id;
  };
  constexpr uint32_t kExplosion = AI::TacticHitReaction::kExplosionDeathAnimation;
  constexpr uint32_t kDeath = AI::TacticHitReaction::kDeathAnimation;
  for (const Case& c : {Case{"explosion", true, -1, kExplosion}, Case{"explosion of kind 9", true, 9, kExplosion},
                        Case{"bullet", false, -1, kDeath}, Case{"generic of kind 9", false, 9, kDeath}}) {
    DamageEvent event;
    if (c.explosion) {
      event.InitializeAsExplosionDamage(nullptr, nullptr, 100.0f, CVector3(1.0f, 2.0f, 0.0f));
    } else {
      event.InitializeAsGenericDamage(nullptr, nullptr, 100.0f);
    }
    event.SetDamageKind(c.kind);
    EXPECT_EQ(AI::TacticHitReaction::DeathAnimationId(event), c.id) << c.kill;
  }
}

// The agent's update queues the death once: the death animation from the killing hit,
// started without blend and observed by the death action, the ragdoll at full AI
// detail only, pushed from the hit; then the 2 s fade. A checkpoint's send-back
// queues nothing.
TEST_F(Soldiers, TheAgentsUpdateQueuesTheDeathWithARagdollOnlyAtFullDetail) {
  struct Case {
    const char* kill;
    int32_t aiLevel;
    bool explosion;
    bool sentBack;
    uint32_t id;
    bool ragdoll;
  };
  constexpr uint32_t kDeath = AI::TacticHitReaction::kDeathAnimation;
  constexpr uint32_t kExplosion = AI::TacticHitReaction::kExplosionDeathAnimation;
  for (const Case& c : {Case{"bullet, full detail", 0, false, false, kDeath, true},
                        Case{"bullet, reduced detail", 1, false, false, kDeath, false},
                        Case{"explosion, full detail", 0, true, false, kExplosion, true},
                        Case{"sent back", 0, false, true, 0, false}}) {
    SCOPED_TRACE(c.kill);
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    SoldierAI& agent = soldier.GetAgent();
    agent.SetAILOD(c.aiLevel);
    DamageEvent event;
    const CVector3 blast(0.5f, 1.0f, 0.2f);
    if (c.sentBack) {
      event.InitializeAsSendBackToSpawnerDamage();
    } else if (c.explosion) {
      event.InitializeAsExplosionDamage(nullptr, &soldier, 150.0f, blast);
    } else if (c.aiLevel != 0) {
      // Out of full detail only the player's hits and the squad's kills reach him.
      event.InitializeAsSuicideDamage(150.0f);
    } else {
      event.InitializeAsGenericDamage(nullptr, &soldier, 150.0f);
    }
    soldier.HandleEventOrMessage(event);
    // A send-back kills at once; any other death starts with the agent's update.
    EXPECT_EQ(agent.GetIsDying(), c.sentBack);
    agent.Update(1.0f);
    ASSERT_TRUE(agent.GetIsDying());
    agent.Update(1.0f);
    if (c.sentBack) {
      EXPECT_FALSE(agent.IsDeathQueued());
      EXPECT_EQ(agent.Actions().GetNumActions(), 0);
      // Its body is queued for removal at once; the queue removes it while it lives.
      EXPECT_TRUE(CDestructorQueue::IsQueued(&soldier));
      CDestructorQueue::Execute();
      EXPECT_FALSE(CDestructorQueue::IsQueued(&soldier));
      continue;
    }
    ASSERT_TRUE(agent.IsDeathQueued());
    ASSERT_EQ(agent.Actions().GetNumActions(), c.ragdoll ? 2 : 1);
    const auto* task = soldier.GetChoreographer().GetContext(nullptr);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->substateId, c.id);
    EXPECT_EQ(soldier.GetAnimationController().GetLastBlendTime(), 0.0f);
    EXPECT_EQ(soldier.IsRagDollEnabled(), c.ragdoll);
    EXPECT_EQ(soldier.GetAnimationController().IsRagdollActive(), c.ragdoll);
    if (c.ragdoll) {
      auto* death = static_cast<AI::DeathAction*>(agent.Actions().GetAction(0));
      ASSERT_EQ(death->GetType(), AI::DeathAction::kType);
      EXPECT_TRUE(death->IsRagdolled());
      EXPECT_EQ(soldier.GetAnimationController().GetReflexObserver(), static_cast<ORVO::Reflex::IReflexObserver*>(death));
      if (c.explosion) {
        EXPECT_FLOAT_EQ(death->GetImpulsePoint().x, blast.x);
        EXPECT_FLOAT_EQ(death->GetImpulsePoint().z, blast.z);
      }
      // The ragdoll's end ends the death animation; the fade follows.
      soldier.GetAnimationController().OnPlaybackCycleEnd();
      agent.Update(1.0f);
      agent.Update(1.0f);
    }
    // The fade started on the die action's first run.
    ASSERT_EQ(agent.Actions().GetNumActions(), 1);
    auto* die = static_cast<AI::DieAction*>(agent.Actions().GetAction(0));
    ASSERT_EQ(die->GetType(), AI::DieAction::kType);
    EXPECT_NEAR(die->GetFadeTime(), 2.0f - 1.0f / 59.94f, 1e-5f);
    EXPECT_FALSE(agent.IsInEncounter());
    // A queued death is not queued again.
    agent.Update(1.0f);
    EXPECT_EQ(agent.Actions().GetNumActions(), 1);
  }
}

// A death clip asks for the ragdoll through its opcode, granted at full AI detail only.
TEST_F(Soldiers, TheRagdollOpcodeAsksForTheRagdollAtFullDetailOnly) {
  for (int32_t level : {0, 1}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    soldier.GetAgent().SetAILOD(level);
    ORVO::Character::Opcode opcode{};
    opcode.type = 0xCB30;
    EXPECT_TRUE(soldier.GetOpcodeHandler().Execute(opcode));
    EXPECT_EQ(soldier.IsRagDollEnabled(), level == 0) << level;
  }
}

TEST_F(Soldiers, ADroppedWeaponNeverLeavesFasterThanFourUnitsASecond) {
  struct Case {
    CVector3 moved;
    float frames, speed;
  };
  for (const Case& c : {Case{CVector3(0, 0, 0), 1.0f, 0.0f}, Case{CVector3(0.01f, 0, 0), 1.0f, 0.5994f},
                        Case{CVector3(1, 0, 0), 1.0f, 4.0f}, Case{CVector3(1, 0, 0), 0.0f, 0.0f}}) {
    const CVector3 v = CSoldierObject::DropVelocity(CVector3(1, 1, 1), CVector3(1, 1, 1) + c.moved, c.frames);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 1e-4f) << c.moved.x << " " << c.frames;
  }
}

TEST_F(Soldiers, CheckpointRecordBringsTheSoldierBackAndADeadOneIsSentBack) {
  // Start-up as the program runs it: the checkpoint manager, then the object classes
  // with their restore handlers.
  CheckpointMgr::DestroyForTests();
  CheckpointMgr::InitClass();
  IAnimObjectFactory::InitClass();
  Parse("resource skel1 SkeletonFile\nfield data 9 " + anim_test::Hex(m_skeletonImage) +
        "\nresource Grunt AnimObjectType\nfield @0x24AECB7C 1 crc:skel1\n");
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  factory->Init(IAnimObjectFactory::Counts{2, 0, 0});
  EXPECT_EQ(factory->GetSoldierPool().GetCapacity(), 2);
  auto* alive = static_cast<CSoldierObject*>(factory->AllocateObject(Id("Grunt"), IAnimObjectFactory::kSoldier, nullptr));
  auto* doomed = static_cast<CSoldierObject*>(factory->AllocateObject(Id("Grunt"), IAnimObjectFactory::kSoldier, nullptr));
  ASSERT_NE(alive, nullptr);
  ASSERT_NE(doomed, nullptr);
  ASSERT_NE(SceneNodeCast<CSoldierObject>(alive), nullptr);
  EXPECT_EQ(alive->GetSkeleton()->GetNumJoints(), 12);  // every joint of the test skeleton
  // The animation controller poses the soldier with the soldiers' skeleton scale.
  EXPECT_EQ(alive->GetSkeleton(), alive->GetAnimationController().GetSkeleton());
  EXPECT_EQ(&alive->GetChoreographer(), &alive->GetAnimationController().GetChoreographer());
  EXPECT_EQ(alive->GetSkeleton()->GetScale(), SoldierAnimationController::GetSoldierSkeletonScale());
  EXPECT_NE(alive->GetAnimationController().GetLipSyncController(), nullptr);
  alive->GetAgent().SetTeam(CSoldierObject::kAxis);
  // Damage with no attacker harms only a soldier of a side.
  doomed->GetAgent().SetTeam(CSoldierObject::kAxis);
  alive->SetPosition(CVector3(1.0f, 2.0f, 3.0f));
  alive->SetOrientation(0.5f);
  alive->SetHeadTracking(true);
  alive->SetCollisionId(3);
  alive->GetAnimationController().SetNpcPositionOrientation(CVector3(4.0f, 5.0f, 40.0f), 0.25f);
  DamageEvent hurt;
  hurt.InitializeAsGenericDamage(nullptr, alive, 30.0f);
  alive->HandleEventOrMessage(hurt);
  DamageEvent kill;
  kill.InitializeAsGenericDamage(nullptr, doomed, 500.0f);
  doomed->HandleEventOrMessage(kill);

  CheckpointMgr& manager = *CheckpointMgr::GetSingleton();
  manager.StoreCheckpoint();
  ASSERT_TRUE(manager.IsCheckpointValid());
  // The level goes on: the living soldier is healed and moved, the dead one stands
  // again.
  AI::Life::HealEvent heal;
  heal.InitializeAsGenericHeal(20.0f);
  alive->HandleEventOrMessage(heal);
  alive->SetPosition(CVector3(9.0f, 9.0f, 9.0f));
  alive->SetOrientation(-1.0f);
  alive->SetHeadTracking(false);
  alive->SetCollisionId(6);
  alive->GetAnimationController().SetNpcPositionOrientation(CVector3(8.0f, 8.0f, 8.0f), -2.0f);
  ASSERT_EQ(manager.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);

  EXPECT_FLOAT_EQ(alive->GetAgent().GetHealthController().GetHealth(), 70.0f);
  EXPECT_FLOAT_EQ(alive->GetPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(alive->GetPosition().z, 3.0f);
  EXPECT_FLOAT_EQ(alive->GetOrientation(), 0.5f);
  EXPECT_TRUE(alive->IsHeadTracking());
  EXPECT_EQ(alive->GetCollisionId(), 3u);
  // The placement the locomotion asked for, with the height the soldier had then.
  const SoldierAnimationController& animation = alive->GetAnimationController();
  EXPECT_EQ(animation.GetNpcPosition().x, 4.0f);
  EXPECT_EQ(animation.GetNpcPosition().y, 5.0f);
  EXPECT_EQ(animation.GetNpcPosition().z, 3.0f);
  EXPECT_EQ(animation.GetNpcHeading(), 0.25f);
  // The dead soldier goes back to its spawner: it leaves the pool.
  EXPECT_EQ(doomed->GetAgent().GetHealthController().GetHealthState(), AI::Life::Health::kDead);
  for (int i = 0; i < 3; ++i) CDestructorQueue::Execute();
  EXPECT_EQ(factory->GetSoldierPool().GetUsed(), 1);
  factory->Reset();
  CheckpointMgr::DestroyForTests();
}

// The level's drop table picks what a soldier without a set item drops; a pick that
// needs what is not there answers false, so the weapon drops instead.
int32_t s_dropPick = 0;
TEST_F(Soldiers, TheDropTablesPickDecidesWhetherTheWeaponStillDrops) {
  auto& services = kestrel::game::g_services;
  const auto savedPick = services.levelWeightedDrop;
  const auto savedItem = services.levelDropItem;
  services.levelWeightedDrop = [](uint32_t side) { return side == kestrel::game::kDropSideAxis ? s_dropPick : 0; };
  services.levelDropItem = [](uint32_t, int32_t) { return 0x1234u; };
  // The first avatar carries no grenade; it lives as long as the program, as the
  // scene keeps its avatar slots over a reset.
  static SceneNode avatar;
  CScene::g_scene.Reset();
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
  struct Case {
    int32_t team, pick;
    bool dropped;
  };
  for (const Case& c : {Case{CSoldierObject::kAxis, 0, true}, Case{CSoldierObject::kAxis, 1, true},
                        Case{CSoldierObject::kAxis, 2, false},  // the player carries no grenade
                        Case{CSoldierObject::kAxis, 3, true}, Case{CSoldierObject::kAxis, 4, true},
                        Case{CSoldierObject::kAllied, 2, true}}) {  // the Allied table picks nothing here
    s_dropPick = c.pick;
    CSoldierObject soldier;
    Prepare(soldier, c.team);
    EXPECT_EQ(soldier.DropRandomDumpObject(soldier.GetTMLocalToWorld()), c.dropped) << c.team << " " << c.pick;
  }
  services.levelWeightedDrop = savedPick;
  services.levelDropItem = savedItem;
}

}  // namespace

}  // namespace soldier_death_test
