// Rig controllers: exclusive locks with their events, link-locked chains, the player's
// rig that follows the player and locks the cover it overlaps, alias choice and cover
// points; a soldier stranded in a rig he cannot fight from takes a fixed-fire rig.

#include <memory>

#include "ai/agent/AIActionList.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/rigs/CoverPoint.h"
#include "ai/agent/ITactic.h"
#include "ai/rigs/RigController.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "ai/rigs/RigEvents.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticsList.h"
#include "core/NameCrc.h"
#include "objects/HotSpotManager.h"
#include "tests/ai/StandingTarget.h"
#include "scene/SceneNode.h"
#include "tests/ai/RigFixture.h"
#include "tests/support/AgentRecords.h"

namespace {

using namespace AI::RuntimeRig;
using namespace navtest;

const std::vector<std::string> kLevel = {
    "rigdefinition @0x9D3C9D6C type=Player radius=3",
    "rigdefinition @0xEA576166 type=Melee protocols=melee",
    "rigdefinition Cover type=Cover radius=1 protocols=cover,path",
    "rigentry Cover -1,-1,0 pose=51",
    "rigentry Cover 1,-1,0 pose=51",
    "rig CoverA Cover 10 10 0 0 right=CoverB visibility=right",
    "rig CoverB Cover 12 10 0 0 left=CoverA visibility=left",
    "rig CoverC Cover 30 30 0 0",
};

class RigControllers : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    ASSERT_TRUE(Import(Floor()));
    LoadRigs(kLevel);
  }
  static uint32_t Count(const EventLogReceiver& log, uint32_t id) {
    return static_cast<uint32_t>(std::count(log.events.begin(), log.events.end(), id));
  }
};

TEST_F(RigControllers, ALockedRigRefusesASecondControllerSilently) {
  EventLogReceiver log;
  IRigInstance* rig = LoadedRig("CoverA");
  rig->SetEventReceiver(&log);
  RigController first, second;
  first.LockRig(rig);
  second.LockRig(rig);
  first.LockRig(rig);
  EXPECT_EQ(rig->GetLockedBy(), &first);
  EXPECT_EQ(Count(log, RigLockEvent::kUID), 1u);
  second.UnLockRig(rig);  // whoever held it
  EXPECT_EQ(rig->GetLockedBy(), nullptr);
  EXPECT_EQ(Count(log, RigUnlockEvent::kUID), 1u);
  rig->SetEventReceiver(nullptr);
}

TEST_F(RigControllers, UnlockingAChainsFirstRigUnlocksTheChainAndADestroyedRigLeavesItLinked) {
  RigController controller;
  IRigInstance* head = Rigs().CreateRig(kestrel::tools::LevelStreamId("Cover"));
  IRigInstance* middle = Rigs().CreateRig(kestrel::tools::LevelStreamId("Cover"));
  IRigInstance* tail = LoadedRig("CoverC");
  controller.LockRig(head);
  controller.ActionSetRig(head, true);
  for (IRigInstance* rig : {middle, tail}) rig->SetLockedBy(&controller);
  head->LinkLockedRig(middle);
  middle->LinkLockedRig(tail);
  Rigs().DestroyRig(middle);
  EXPECT_EQ(head->GetLinkLockedRig(), tail);
  EXPECT_EQ(controller.GetRig(), head);
  // Its own current rig is not unlocked by ActionUnLockRig.
  controller.ActionUnLockRig(head);
  EXPECT_EQ(head->GetLockedBy(), &controller);
  controller.UnLockRig(head);
  EXPECT_EQ(tail->GetLockedBy(), nullptr);
  EXPECT_EQ(head->GetLinkLockedRig(), nullptr);
  // The current rig going leaves the controller without one.
  controller.LockRig(head);
  Rigs().DestroyRig(head);
  EXPECT_EQ(controller.GetRig(), nullptr);
}

class PlayerNode : public SceneNode {};

TEST_F(RigControllers, ThePlayersRigFollowsOnlyAMoveOfMoreThanTheThresholdAndLocksTheCoverItOverlaps) {
  PlayerNode player;
  CMatrix place(true);
  place.SetPos(CVector3(10, 8, 0));
  player.SetTMLocalToWorld(place);
  RigControllerPlayer controller;
  controller.Start(player);
  IRigInstance* own = controller.GetPlayerRig();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(controller.GetRig(), own);
  EXPECT_EQ(own->GetLockedBy(), &controller);
  EXPECT_NE(controller.GetMeleeRig(), nullptr);
  // Standing still, and moving 0.71 units (0.5 squared), the rig stays.
  controller.Update(player);
  EXPECT_EQ(LoadedRig("CoverA")->GetLockedBy(), nullptr);
  place.SetPos(CVector3(10.5f, 8.5f, 0));
  player.SetTMLocalToWorld(place);
  controller.Update(player);
  CVector3 at;
  own->GetPosition(at);
  EXPECT_EQ(at, CVector3(10, 8, 0));
  // A move of 0.75 re-places it and locks the cover within its radius.
  place.SetPos(CVector3(10.53033f, 8.53033f, 0));
  player.SetTMLocalToWorld(place);
  controller.Update(player);
  own->GetPosition(at);
  EXPECT_NEAR(at.x, 10.53033f, 1e-5f);
  EXPECT_EQ(LoadedRig("CoverA")->GetLockedBy(), &controller);
  EXPECT_EQ(LoadedRig("CoverB")->GetLockedBy(), &controller);
  EXPECT_EQ(LoadedRig("CoverC")->GetLockedBy(), nullptr);
  // A restart unlocks the chain; the player rig stays current.
  controller.Reset();
  EXPECT_EQ(LoadedRig("CoverA")->GetLockedBy(), nullptr);
  EXPECT_EQ(controller.GetRig(), own);
  // The rig manager's reset takes the special rigs: the controller forgets them and
  // makes them again at its next start.
  RigManager::Reset();
  EXPECT_EQ(controller.GetPlayerRig(), nullptr);
  EXPECT_EQ(controller.GetRig(), nullptr);
  controller.Start(player);
  EXPECT_NE(controller.GetPlayerRig(), nullptr);
}

TEST_F(RigControllers, TheBestAliasIsTheFirstWhenNoneIsUsable) {
  RigController controller;
  // CoverC shows no side: its aliases are undirected and usable.
  RigAlias alias;
  ASSERT_TRUE(controller.GetBestAlias(true, {31, 28, 0}, RigAlias::kShort, LoadedRig("CoverC"), alias));
  EXPECT_NEAR(alias.position.x, 31.0f, 1e-5f);  // the nearer of the two
  // A left-directed entry of a rig that shows no left side is unusable.
  RigAliasQuery entries;
  LoadedRig("CoverC")->GetEntries(entries);
  RigAlias left = entries.aliases[0];
  left.flags = Visability::kLeft;
  EXPECT_FALSE(controller.IsAliasUsable(LoadedRig("CoverC"), left));
  // An alias off the network is not usable either.
  RigAlias off = entries.aliases[0];
  off.position = CVector3(-5, -5, 0);
  EXPECT_FALSE(controller.IsAliasUsable(LoadedRig("CoverC"), off));
  // A rig with no alias has none to give.
  IRigInstance* player = Rigs().CreateRig(RigControllerPlayer::kPlayerDefinition);
  EXPECT_FALSE(controller.GetBestAlias(true, {0, 0, 0}, RigAlias::kNone, player, alias));
  Rigs().DestroyRig(player);
}

TEST_F(RigControllers, AnAliasBesideANeighbourHeldByAnotherControllerIsNotUsable) {
  RigController mine, theirs;
  RigAlias right;
  right.position = CVector3(11, 10, 0);
  right.flags = Visability::kRight;
  EXPECT_TRUE(mine.IsAliasUsable(LoadedRig("CoverA"), right));
  theirs.LockRig(LoadedRig("CoverB"));
  EXPECT_FALSE(mine.IsAliasUsable(LoadedRig("CoverA"), right));
  EXPECT_TRUE(theirs.IsAliasUsable(LoadedRig("CoverA"), right));
  theirs.UnLockRig(LoadedRig("CoverB"));
}

TEST_F(RigControllers, ASoldierAsksForNoSpecialRigHisLevelDoesNotDefine) {
  SoldierAI agent;
  agent.Init(nullptr, 0, 0);
  RigControllerNPC& controller = agent.GetRigController();
  EXPECT_NE(controller.GetMeleeRig(), nullptr);  // the melee definition is loaded
  EXPECT_EQ(controller.GetFixedFireRig(0), nullptr);
  EXPECT_EQ(controller.GetRigOfProtocol(Protocols::kDeathReaction), nullptr);
  controller.SetRig(LoadedRig("CoverA"));
  EXPECT_EQ(controller.GetRigOfProtocol(Protocols::kCoverPoint), LoadedRig("CoverA"));
  controller.SetRig(nullptr);
}

// An attacker's strike on his victim's melee rig can outlive the victim (the level
// ends, the victim goes first): the victim's rigs go with him, and the strike's end
// then gives back nothing, reading no freed rig.
TEST_F(RigControllers, AnActionOnARigWhoseOwnerWentFirstEndsWithoutTouchingTheRig) {
  SoldierAI attacker;
  attacker.Init(nullptr, 0, 0);
  auto victim = std::make_unique<SoldierAI>();
  victim->Init(nullptr, 0, 0);
  IRigInstance* melee = victim->GetRigController().GetMeleeRig();
  ASSERT_NE(melee, nullptr);
  auto strike = std::make_unique<CStationaryAction>();
  strike->SetAction(&attacker, melee, NameCrc("strike"), NameCrc("FixedFire"));
  strike->SetReleaseRigOnEnd(true);
  EXPECT_EQ(melee->GetLockedBy(), &attacker.GetRigController());
  victim.reset();
  EXPECT_EQ(strike->GetRig(), nullptr);
  strike.reset();
  EXPECT_EQ(attacker.GetRigController().GetRig(), nullptr);
}

// A soldier holds one enemy's melee rig at a time for his attack: turning to another
// enemy, dying on the way or going gives it back, so that another attacker may take it
// and no rig is left held by a controller that is gone.
TEST_F(RigControllers, ASoldierGivesBackHisEnemysMeleeRigWhenHeTurnsToAnotherDiesOrGoes) {
  SoldierAI first, second;
  first.Init(nullptr, 0, 0);
  second.Init(nullptr, 0, 0);
  IRigInstance* firstRig = first.GetRigController().GetMeleeRig();
  IRigInstance* secondRig = second.GetRigController().GetMeleeRig();
  auto attacker = std::make_unique<SoldierAI>();
  attacker->Init(nullptr, 0, 0);
  RigControllerNPC& mine = attacker->GetRigController();
  EXPECT_TRUE(mine.LockEnemyMeleeRig(firstRig));
  EXPECT_EQ(firstRig->GetLockedBy(), &mine);
  EXPECT_TRUE(mine.LockEnemyMeleeRig(secondRig));
  EXPECT_EQ(firstRig->GetLockedBy(), nullptr);
  EXPECT_EQ(secondRig->GetLockedBy(), &mine);
  attacker->SetIsDying(true);
  EXPECT_EQ(secondRig->GetLockedBy(), nullptr);
  EXPECT_EQ(mine.GetEnemyMeleeRig(), nullptr);

  // A rig another attacker holds is not his; the rig he holds goes back with him.
  RigController rival;
  rival.LockRig(secondRig);
  auto other = std::make_unique<SoldierAI>();
  other->Init(nullptr, 0, 0);
  EXPECT_FALSE(other->GetRigController().LockEnemyMeleeRig(secondRig));
  EXPECT_TRUE(other->GetRigController().LockEnemyMeleeRig(firstRig));
  other.reset();
  EXPECT_EQ(firstRig->GetLockedBy(), nullptr);
  EXPECT_EQ(secondRig->GetLockedBy(), &rival);
  rival.UnLockRig(secondRig);
}

// The enemy's melee rig may stay the attacker's current rig after it is unlocked (as
// his walk into it unlocks it) and then go with its enemy: the attacker going after
// it never touches it.
TEST_F(RigControllers, AnAttackerWhoseCurrentMeleeRigWentWithItsEnemyGoesWithoutTouchingIt) {
  auto enemy = std::make_unique<SoldierAI>();
  enemy->Init(nullptr, 0, 0);
  auto attacker = std::make_unique<SoldierAI>();
  attacker->Init(nullptr, 0, 0);
  RigControllerNPC& mine = attacker->GetRigController();
  IRigInstance* rig = enemy->GetRigController().GetMeleeRig();
  ASSERT_TRUE(mine.LockEnemyMeleeRig(rig));
  mine.SetRig(rig);
  mine.UnLockRig(rig);
  enemy.reset();
  attacker.reset();  // a freed rig touched here is caught by the address checker
  SUCCEED();
}

// A soldier placed at a rig point takes the rig the level places under its name and
// holds it; a name the level places no rig under, or a rig another soldier holds, is
// refused and leaves him as he was.
TEST_F(RigControllers, ASoldierHoldsTheRigPointHisPlacementNamesAndNoneThatIsMissingOrHeld) {
  SoldierAI agent, other;
  agent.Init(nullptr, 0, 0);
  other.Init(nullptr, 0, 0);
  EXPECT_FALSE(agent.TakeRigPoint(kestrel::tools::LevelStreamId("Nowhere")));
  EXPECT_EQ(agent.GetRigPoint(), 0u);
  EXPECT_EQ(agent.GetRigController().GetRig(), nullptr);
  ASSERT_TRUE(agent.TakeRigPoint(kestrel::tools::LevelStreamId("CoverA")));
  EXPECT_EQ(agent.GetRigPoint(), kestrel::tools::LevelStreamId("CoverA"));
  EXPECT_EQ(agent.GetRigController().GetRig(), LoadedRig("CoverA"));
  EXPECT_EQ(LoadedRig("CoverA")->GetLockedBy(), &agent.GetRigController());
  EXPECT_TRUE(agent.TakeRigPoint(kestrel::tools::LevelStreamId("CoverA")));  // his already
  EXPECT_FALSE(other.TakeRigPoint(kestrel::tools::LevelStreamId("CoverA")));
  EXPECT_EQ(other.GetRigController().GetRig(), nullptr);
  EXPECT_EQ(LoadedRig("CoverA")->GetLockedBy(), &agent.GetRigController());
  EXPECT_TRUE(agent.TakeRigPoint(0));  // none
  EXPECT_EQ(agent.GetRigPoint(), 0u);
  agent.GetRigController().DestroyCurrentRig();
}

using aitest::StandingTarget;

TEST_F(RigControllers, CoverProtectsWithinAnArcThatNeighboursWiden) {
  AI::CoverPoint lone, flanked;
  lone.Init(LoadedRig("CoverC"));  // no neighbours, facing +y
  IRigInstance* a = LoadedRig("CoverA");
  a->SetLocalToWorld(CMatrix(true));  // at the origin facing +y, both neighbours given below
  static_cast<RigInstancePrivate*>(a)->SetNeighbor(IRigInstance::kLeftNeighbor, LoadedRig("CoverC"));
  flanked.Init(a);
  constexpr float kDegree = 3.14159265f / 180.0f;
  const struct {
    AI::CoverPoint* cover;
    int test;
    float arc;
  } cases[] = {{&flanked, 1, 65}, {&flanked, 0, 80}, {&lone, 1, 35}, {&lone, 0, 60}};
  for (const auto& c : cases) {
    EXPECT_TRUE(c.cover->WillProtectFromAngle((c.arc - 0.1f) * kDegree, c.test)) << c.arc;
    EXPECT_TRUE(c.cover->WillProtectFromAngle(-(c.arc - 0.1f) * kDegree, c.test)) << c.arc;
    EXPECT_FALSE(c.cover->WillProtectFromAngle((c.arc + 0.1f) * kDegree, c.test)) << c.arc;
  }
  // From a position: straight ahead of the lone cover, and behind it.
  EXPECT_TRUE(lone.WillProtectFromPosition({30, 40, 0}, 0));
  EXPECT_FALSE(lone.WillProtectFromPosition({30, 20, 0}, 0));
  // A soldier with a target in front is covered; a high-centre cover with the target
  // close by is no cover.
  SoldierAI soldier;
  StandingTarget ahead({30, 40, 0}), near({30.5f, 32, 0});
  soldier.Targeting().SetCurrentTarget(&ahead, 0.0f, true);
  EXPECT_TRUE(lone.IsUseful(soldier.Targeting().GetCoverThreat()));
  LoadedRig("CoverC")->SetFlags(Visability::kHighCentre);
  soldier.Targeting().SetCurrentTarget(&near, 0.0f, true);
  EXPECT_FALSE(lone.IsUseful(soldier.Targeting().GetCoverThreat()));
  // Without a target and without a squad there is nothing to take cover from.
  soldier.Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  EXPECT_FALSE(lone.IsUseful(soldier.Targeting().GetCoverThreat()));
}

}  // namespace

namespace stranded_soldier_test {

using namespace AI::RuntimeRig;
using namespace navtest;

// Special fixed-fire rigs for soldiers, and rigs of a type a soldier cannot fight
// from (a ledge, a flinch) beside a cover rig he can.
const std::vector<std::string> kStrandingLevel = {
    "rigdefinition @0x619A7533 type=FixedFire",
    "rigdefinition Ledge type=@0xB6817D76",
    "rigdefinition Flinch type=@0xBF324EED",
    "rigdefinition Cover type=Cover radius=1",
    "rig LedgeA Ledge 5 5 0 0",
    "rig FlinchA Flinch 6 6 0 0",
    "rig CoverA Cover 10 10 0 0",
};

// An action that holds the soldier where he is, rig and all.
class HoldAction : public AIAction {
 public:
  uint32_t GetType() const override { return ActionTypeCode("HOLD"); }
  bool Run(float, SoldierAI*) override { return true; }
};

// The fixed-fire idle tactic: it takes the agent and holds him.
class FixedFireIdle : public ITactic {
 public:
  FixedFireIdle() : ITactic("Tactic:FixedFireIdleTactic") {}
  bool Eval(SoldierAI* agent) override {
    agent->Actions().AddAction(std::make_unique<HoldAction>());
    return true;
  }
  bool IsInterruptible(SoldierAI*) override { return true; }
};

class StrandedSoldiers : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    ASSERT_TRUE(Import(Floor()));
    LoadRigs(kStrandingLevel);
    testsupport::EnsureAgentRecords();
    HotSpotManager::Instance()->InitClass();
    HotSpotManager::Instance()->Init();
  }
  void TearDown() override {
    testsupport::ForgetAgentRecords();
    HotSpotManager::Instance()->Shutdown();
    RigFixture::TearDown();
  }
};

class StandingNode : public SceneNode {};

TEST_F(StrandedSoldiers, ASoldierWhoseQueueRunsDryInARigHeCannotFightFromTakesAFixedFireRigWhereHeStands) {
  struct Case {
    const char* rig;
    bool afterFixedFireIdle;  // the fixed-fire idle tactic had him last
    bool takesFixedFire;
  };
  const Case cases[] = {
      {"LedgeA", false, true},
      {"FlinchA", false, true},
      {"CoverA", false, false},
      {"FlinchA", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rig << (c.afterFixedFireIdle ? " after the fixed-fire idle" : ""));
    StandingNode node;
    CMatrix at(true);
    at.SetPos(CVector3(3.0f, 4.0f, 0.0f));
    node.SetTMLocalToWorld(at);
    FixedFireIdle idle;
    TacticsList list;
    if (c.afterFixedFireIdle) list.AddTactic(&idle);
    SoldierAI agent;
    agent.Init(&node, 0, 0);
    agent.SetTactics(&list);
    RigControllerNPC& rigs = agent.GetRigController();
    ASSERT_NE(rigs.GetFixedFireRig(0), nullptr);
    if (c.afterFixedFireIdle) {
      agent.Update(1.0f);
      ASSERT_EQ(agent.GetCurrentTactic(), &idle);
      agent.Actions().ClearActionList();
    }
    IRigInstance* held = LoadedRig(c.rig);
    rigs.SetRig(held);
    agent.Update(1.0f);
    IRigInstance* now = rigs.GetRig();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now != held, c.takesFixedFire);
    if (c.takesFixedFire) {
      EXPECT_TRUE(now == rigs.GetFixedFireRig(0) || now == rigs.GetFixedFireRig(1));
      EXPECT_EQ(now->GetLockedBy(), &rigs);
      CVector3 position;
      now->GetPosition(position);
      EXPECT_FLOAT_EQ(position.x, 3.0f);
      EXPECT_FLOAT_EQ(position.y, 4.0f);
    }
    rigs.SetRig(nullptr);
  }
}

}  // namespace stranded_soldier_test
