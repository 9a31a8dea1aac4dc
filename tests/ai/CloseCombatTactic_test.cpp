// The close-combat tactic: the player 2.5 units away is shot at, not struck, while
// another target at the same distance is approached (his melee rig taken, put before
// him facing the soldier) and struck once the rig is in place and the soldier faces
// him; a target 1.2 units higher, out of 5 units, off the path network, whose melee rig
// another attacker holds or that cannot be struck is left to other tactics, as is
// every target of a soldier whose weapon cannot strike or who stands in cover that
// protects him from it. A turn of more than 30 degrees comes before a strike.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "ai/tactics/AmbientICSTactic.h"
#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/tactics/CloseCombatTactic.h"
#include "ai/agent/FireActions.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigManagerPrivate.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "ai/agent/TimerController.h"
#include "core/MathFun.h"
#include "core/VOP.h"
#include "scene/CScene.h"
#include "tests/ai/RigFixture.h"
#include "tests/ai/WeaponFixture.h"

namespace close_combat_tactic_test {
namespace {

using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::RigControllerPlayer;

// A target with a melee rig of its own, keeping the last blow it took; it may refuse
// blows.
class MeleeTarget : public aitest::StandingTarget {
 public:
  using StandingTarget::StandingTarget;
  AI::RuntimeRig::RigController* GetRigController() const override { return &rigs; }
  bool CanMelee() const override { return meleeable; }
  void HandleMeleeHit(SoldierAI*, float amount) override { damage = amount; }
  IRigInstance* MeleeRig() const { return rigs.GetMeleeRig(); }

  mutable RigControllerPlayer rigs;
  bool meleeable = true;
  float damage = 0.0f;
};

// The scene's first avatar, whose targetable view is the target given.
class AvatarNode : public SceneNode {
 public:
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &TargetableObject::kSceneNodeKind ? static_cast<TargetableObject*>(target) : nullptr;
  }
  TargetableObject* target = nullptr;
};

class CloseCombat : public weapontest::WeaponControllers {
 protected:
  void SetUp() override {
    WeaponControllers::SetUp();
    // A carbine, with which the soldier may strike.
    soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Carbine"));
    soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon)->SetAmmo(30, 60);
    Weapons().Init(&Agent());
    AI::Pathfinding::PathfinderManager::Instance()->Init();
    const std::vector<uint8_t> block = navtest::Block(navtest::Floor());
    m_network = VOP_alloc("test network", static_cast<int32_t>(block.size()), 0);
    std::memcpy(m_network, block.data(), block.size());
    ASSERT_TRUE(AI::Pathfinding::PathfinderManager::Instance()->ImportAreaPathNodeNetwork(
        static_cast<AI::Pathfinding::BPDHeader*>(m_network), static_cast<uint32_t>(block.size()), "test network"));
    ASSERT_TRUE(AI::RuntimeRig::RigManager::InitClass());
    LoadRigs({"rigdefinition @0xEA576166 type=Melee protocols=melee",
              "rigdefinition @0x619A7533 type=FixedFire protocols=fixed-fire",
              "rigdefinition Cover type=Cover radius=1.5 protocols=cover",
              "rig EastCover Cover 30 10 0 0 visibility=left,right"});
    Agent().GetRigController().CreateSpecialRigs();
    for (MeleeTarget* one : {&other, &player, &rival}) one->rigs.CreateSpecialRigs();
    soldier.SetPosition(kSoldierAt);
  }
  void TearDown() override {
    Agent().Actions().ClearActionList();
    Agent().GetRigController().DestroyCurrentRig();
    for (MeleeTarget* one : {&other, &player, &rival}) {
      one->rigs.DestroyCurrentRig();
      if (one->MeleeRig() != nullptr && one->MeleeRig()->GetLockedBy() != nullptr) {
        one->MeleeRig()->GetLockedBy()->UnLockRig(one->MeleeRig());
      }
      one->rigs.DestroySpecialRigs();
    }
    Agent().GetRigController().DestroySpecialRigs();
    AI::RuntimeRig::RigManager::Shutdown();
    AI::Pathfinding::PathfinderManager::Instance()->Shutdown();
    VOP_free(m_network);
    WeaponControllers::TearDown();
  }
  static void LoadRigs(const std::vector<std::string>& lines) {
    kestrel::tools::RigRecordWriter writer;
    for (const std::string& line : lines) {
      std::istringstream in(line);
      std::string directive, word;
      std::vector<std::string> words;
      in >> directive;
      while (in >> word) words.push_back(word);
      std::string error;
      ASSERT_TRUE(writer.AddLine(directive, words, error)) << error;
    }
    kestrel::tools::LevelStreamDescription description;
    std::string error;
    ASSERT_TRUE(writer.Finish(description.resources, error)) << error;
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    AI::RuntimeRig::RigManager::Startup();
  }
  // Makes the target the soldier's current, seen enemy.
  void Face(MeleeTarget& target) { Agent().Targeting().SetCurrentTarget(&target, 100.0f, true); }
  // The scene's first avatar stands for the target as the local player.
  void MakePlayer(MeleeTarget& target) {
    static AvatarNode avatar;  // the scene keeps its avatar slots past a reset
    avatar.target = &target;
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
    ASSERT_EQ(CScene::g_scene.GetAvatar(0), &avatar);
  }
  uint32_t FirstProtocol() {
    const AIAction* first = Agent().Actions().GetAction(0);
    return first != nullptr ? first->GetProtocol() : 0;
  }
  bool Queued(uint32_t type) {
    for (int i = 0; i < Agent().Actions().GetNumActions(); ++i) {
      if (Agent().Actions().GetAction(i)->GetType() == type) return true;
    }
    return false;
  }
  CloseCombatTactic& Tactic() { return *CloseCombatTactic::GetInstance(); }

  // The soldier stands in the middle of the floor facing +y.
  const CVector3 kSoldierAt{10.0f, 10.0f, 0.0f};
  MeleeTarget other{CVector3(10.0f, 12.5f, 0.0f)};
  MeleeTarget player{CVector3(10.0f, 12.5f, 0.0f)};
  MeleeTarget rival{CVector3(30.0f, 30.0f, 0.0f)};
  void* m_network = nullptr;
};

TEST(CloseCombatRegistry, TheRegistryHandsOutTheOneInstanceByItsKey) {
  AI::RegisterTactics();
  EXPECT_EQ(CloseCombatTactic::kRegistryKey, 0x35ADF15Fu);
  ITactic* tactic = TacticManager::GetTacticByCRC(0x35ADF15F);
  ASSERT_EQ(tactic, CloseCombatTactic::GetInstance());
  EXPECT_STREQ(tactic->GetName(), "Tactic:CloseCombat");
  EXPECT_TRUE(tactic->IsInterruptible(nullptr));
  EXPECT_FALSE(tactic->EvalLowResolution(nullptr));
}

TEST_F(CloseCombat, ThePlayerAtTwoAndAHalfIsShotAndAnotherTargetIsApproachedThenStruck) {
  MakePlayer(player);
  Face(player);
  Wait(0.0f);
  ASSERT_TRUE(Tactic().HasMeleeAttacked(&Agent(), &player));
  EXPECT_TRUE(Queued(CFireAction::kType)) << "the player is shot at";
  EXPECT_FALSE(Queued(CLocomotionAction::kType));
  EXPECT_EQ(player.MeleeRig()->GetLockedBy(), nullptr);
  Agent().Actions().ClearActionList();

  // Another target at the same distance: his melee rig is taken, put before him facing
  // the soldier, and the soldier walks there.
  Face(other);
  ASSERT_TRUE(Tactic().HasMeleeAttacked(&Agent(), &other));
  EXPECT_FALSE(Queued(CFireAction::kType));
  EXPECT_TRUE(Queued(CLocomotionAction::kType));
  IRigInstance* rig = other.MeleeRig();
  EXPECT_EQ(rig->GetLockedBy(), &Agent().GetRigController());
  CVector3 rigAt;
  rig->GetPosition(rigAt);
  EXPECT_NEAR(rigAt.DistanceXY(CVector3(10.0f, 12.5f, 0.0f)), 0.0f, 0.001f);
  EXPECT_NEAR(rig->GetOrientation(), kestrel::core::kPi, 0.001f) << "facing the soldier, to the south";
  Agent().Actions().ClearActionList();

  // The rig in place and held, the target before him: the strike.
  AI::TimerController& timers = *Agent().GetTimerController();
  ASSERT_TRUE(Tactic().HasMeleeAttacked(&Agent(), &other));
  EXPECT_EQ(FirstProtocol(), WeaponController::kMeleeStrike);
  EXPECT_EQ(Agent().GetMeleeController().GetStrikeCount(), 1);
  EXPECT_EQ(timers.GetTacticId(), CloseCombatTactic::kTimerTacticId);
  EXPECT_EQ(timers.GetNumTimers(), CloseCombatTactic::kTimerCount);
  EXPECT_EQ(timers.GetTimer(CloseCombatTactic::kSinceStrikeTimer), 0.0f);
}

TEST_F(CloseCombat, TargetsOutOfReachOrThatCannotBeStruckAreLeftToOtherTactics) {
  struct Case {
    const char* what;
    CVector3 at;
    bool meleeable;
    bool taken;  // a rival holds the target's melee rig
    bool accepted;
  };
  const Case cases[] = {
      {"at 2.5 on the same ground", {10.0f, 12.5f, 0.0f}, true, false, true},
      {"on a ledge 1.2 higher", {10.0f, 12.5f, 1.2f}, true, false, false},
      {"at 4.9", {10.0f, 14.9f, 0.0f}, true, false, true},
      {"at 5", {10.0f, 15.0f, 0.0f}, true, false, false},
      {"refusing blows", {10.0f, 12.5f, 0.0f}, false, false, false},
      {"whose melee rig a rival holds", {10.0f, 12.5f, 0.0f}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    other.MoveTo(c.at);
    other.meleeable = c.meleeable;
    if (c.taken) rival.rigs.LockRig(other.MeleeRig());
    Face(other);
    EXPECT_EQ(Tactic().Eval(&Agent()), c.accepted);
    EXPECT_EQ(Agent().Actions().GetNumActions() > 0, c.accepted);
    Agent().Actions().ClearActionList();
    if (other.MeleeRig()->GetLockedBy() != nullptr) other.MeleeRig()->GetLockedBy()->UnLockRig(other.MeleeRig());
  }
}

TEST_F(CloseCombat, ASoldierInCoverThatProtectsHimFromTheTargetStaysInIt) {
  auto& rigs = *static_cast<AI::RuntimeRig::RigManagerPrivate*>(AI::RuntimeRig::RigManager::GetSingleton());
  ASSERT_EQ(rigs.GetNumLoadedRigs(), 1);
  IRigInstance* cover = rigs.GetLoadedRig(0);
  soldier.SetPosition(CVector3(30.0f, 10.0f, 0.0f));
  Agent().GetRigController().ActionSetRig(cover, true);
  struct Case {
    const char* what;
    CVector3 at;
    bool accepted;
  };
  const Case cases[] = {
      {"before the cover", {30.0f, 12.5f, 0.0f}, false},
      {"behind him, where the cover is no cover", {30.0f, 7.5f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    other.MoveTo(c.at);
    Face(other);
    EXPECT_EQ(Tactic().Eval(&Agent()), c.accepted);
    Agent().Actions().ClearActionList();
    if (other.MeleeRig()->GetLockedBy() != nullptr) other.MeleeRig()->GetLockedBy()->UnLockRig(other.MeleeRig());
  }
}

TEST_F(CloseCombat, NoStrikeOffThePathNetworkNorWithoutAMeleeRigNorWithAWeaponThatCannotStrike) {
  // 0.3 past the floor's edge.
  soldier.SetPosition(CVector3(10.0f, 1.0f, 0.0f));
  other.MoveTo(CVector3(10.0f, -0.3f, 0.0f));
  Face(other);
  EXPECT_FALSE(Tactic().HasMeleeAttacked(&Agent(), &other));
  other.MoveTo(CVector3(10.0f, -0.1f, 0.0f));
  EXPECT_TRUE(Tactic().HasMeleeAttacked(&Agent(), &other)) << "within 0.2 of the network";
  Agent().Actions().ClearActionList();
  other.MeleeRig()->GetLockedBy()->UnLockRig(other.MeleeRig());
  // A target without a melee rig (his level defines none) is not struck either.
  MeleeTarget bare{CVector3(10.0f, 0.5f, 0.0f)};
  Face(bare);
  EXPECT_FALSE(Tactic().HasMeleeAttacked(&Agent(), &bare));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
  Face(other);
  soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Rifle"));
  EXPECT_FALSE(Tactic().HasMeleeAttacked(&Agent(), &other));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
}

TEST_F(CloseCombat, ATargetMoreThanThirtyDegreesOffNeedsATurnBeforeTheStrike) {
  struct Case {
    float degrees;  // off the soldier's front, positive to his left
    bool turn;
  };
  for (const Case& c : {Case{0.0f, false}, Case{29.0f, false}, Case{-29.0f, false}, Case{31.0f, true},
                        Case{-31.0f, true}, Case{170.0f, true}}) {
    const float radians = c.degrees * kestrel::core::kDegreesToRadians;
    other.MoveTo(kSoldierAt + CVector3(-2.0f * std::sin(radians), 2.0f * std::cos(radians), 0.0f));
    EXPECT_EQ(CloseCombatTactic::NeedsToTurn(&Agent(), &other), c.turn) << c.degrees;
  }
  EXPECT_FALSE(CloseCombatTactic::NeedsToTurn(&Agent(), nullptr));
}

// An action at the head of the queue that plays a rig's "EXIT" state.
class LeavingRig : public AIAction {
 public:
  uint32_t GetType() const override { return ActionTypeCode("TEST"); }
  uint32_t GetProtocol() const override { return AI::AmbientICSTactic::kExitStep; }
  bool Run(float, SoldierAI*) override { return true; }
};

TEST_F(CloseCombat, AnEnemySteppingCloseInterruptsNeitherCloseCombatNorASoldierLeavingARig) {
  EXPECT_FALSE(CloseCombatTactic::GetInstance()->LetsNearThreatsInterrupt());
  aitest::StandingTarget nearby(soldier.GetBodyNode().GetPosition() + CVector3(0, 1.5f, 0));
  ASSERT_TRUE(Agent().Actions().AddAction(std::make_unique<LeavingRig>()));
  EXPECT_FALSE(Agent().Targeting().EvaluatePotentialInterrupt(&nearby, AI::kCloseEnemy));
  EXPECT_EQ(Agent().Targeting().GetLastComputedTarget(), &target);
  // Once he is out of the rig, the enemy a metre and a half off takes the place of the
  // one at 20.
  Agent().Actions().ClearActionList();
  EXPECT_TRUE(Agent().Targeting().EvaluatePotentialInterrupt(&nearby, AI::kCloseEnemy));
  EXPECT_EQ(Agent().Targeting().GetLastComputedTarget(), &nearby);
  Agent().Targeting().Reset();
}

}  // namespace
}  // namespace close_combat_tactic_test
