// The cover tactic: its two registry instances; the peek points of a rig's five
// visibilities; the visibilities reduced to one height and the side nearer the enemy,
// and to the top of a low cover for the first 2 s of a fire cycle; the steps of the
// safe and the context actions (a move between covers of different heights leaving
// the old pose first); a reload asked for before anything else; coming under fire
// hiding the soldier once without restarting the clock; and rigs whose data give
// nothing to fight from, or a neighbour chain that loops, queueing nothing.

#include <gtest/gtest.h>

#include <vector>

#include "ai/tactics/CheckVisibilityTargetAction.h"
#include "ai/tactics/CoverPointTactic.h"
#include "ai/agent/FireController.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "ai/agent/TimerController.h"
#include "core/MathRandom.h"
#include "tests/ai/WeaponFixture.h"

namespace cover_point_tactic_test {
namespace {

using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::Protocols::kCoverPoint;
using AI::RuntimeRig::RigFlags::kRegistered;
using weapontest::WeaponControllers;
using Cover = CoverPointTactic;

constexpr uint32_t kLow = Cover::VIS_CROUCH_OVER | Cover::VIS_CROUCH_LEFT | Cover::VIS_CROUCH_RIGHT;
constexpr uint32_t kHigh = Cover::VIS_STAND_LEFT | Cover::VIS_STAND_RIGHT;

// A cover rig standing alone at a place, facing +y (heading 0) or -y (heading 180),
// with the flags and neighbours a test gives it.
class TestRig : public IRigInstance {
 public:
  TestRig(const CVector3& at, bool facingSouth, uint32_t flags) : m_position(at), m_flags(flags) {
    if (facingSouth) m_rotation = CQuaternion(0.0f, 0.0f, 1.0f, 0.0f);
    m_heading = facingSouth ? kestrel::core::kPi : 0.0f;
  }
  void SetNeighbours(TestRig* left, TestRig* right) {
    m_neighbours[0] = left;
    m_neighbours[1] = right;
  }

  uint32_t PNO_GetType() const override { return 0; }
  CVector3 PNO_GetPosition() const override { return m_position; }
  void PNO_SetNext(IAreaPathNodeObject*) override {}
  void PNO_SetPrev(IAreaPathNodeObject*) override {}
  IAreaPathNodeObject* PNO_GetNext() const override { return nullptr; }
  IAreaPathNodeObject* PNO_GetPrev() const override { return nullptr; }
  void SetPosition(const CVector3& position) override { m_position = position; }
  void SetLocalToWorld(const CMatrix& matrix) override { m_position = matrix.GetPos(); }
  uint32_t GetAnimPackage(int) const override { return 0; }
  uint32_t GetType() const override { return AI::RuntimeRig::RigController::kCoverRigType; }
  void GetPosition(CVector3& out) const override { out = m_position; }
  void GetRotation(CQuaternion& out) const override { out = m_rotation; }
  float GetOrientation() const override { return m_heading; }
  IRigInstance* GetNeighbor(Neighbor side) override { return m_neighbours[side & 1]; }
  const IRigInstance* GetNeighbor(Neighbor side) const override { return m_neighbours[side & 1]; }
  IRigInstance* GetTemplate() const override { return nullptr; }
  uint32_t GetName() const override { return 0; }
  void GetEntries(AI::RuntimeRig::RigAliasQuery& query) const override { query.count = 0; }
  void GetExits(AI::RuntimeRig::RigAliasQuery& query) const override { query.count = 0; }
  uint32_t SetFlags(uint32_t flags) override {
    const uint32_t before = m_flags;
    m_flags |= flags;
    return before;
  }
  uint32_t RemoveFlags(uint32_t flags) override {
    const uint32_t before = m_flags;
    m_flags &= ~flags;
    return before;
  }
  uint32_t GetFlags() const override { return m_flags; }
  AI::RuntimeRig::RigController* GetLockedBy() override { return m_holder; }
  const AI::RuntimeRig::RigController* GetLockedBy() const override { return m_holder; }
  IEventReceiver* GetEventReceiver() const override { return nullptr; }
  IEventReceiver* SetEventReceiver(IEventReceiver*) override { return nullptr; }
  void SetOwner(AI::RuntimeRig::IRigOwner*) override {}
  float GetRadius() const override { return 1.0f; }
  void SetSearchNode(AI::Pathfinding::BridgeSearchNode*) override {}
  AI::Pathfinding::BridgeSearchNode* GetSearchNode() const override { return nullptr; }
  AI::RuntimeRig::RigController* SetLockedBy(AI::RuntimeRig::RigController* holder) override {
    AI::RuntimeRig::RigController* before = m_holder;
    m_holder = holder;
    return before;
  }
  void LinkLockedRig(IRigInstance*) override {}
  IRigInstance* GetLinkLockedRig() const override { return nullptr; }
  void ClearLinkLockedRig() override {}

 private:
  CVector3 m_position;
  CQuaternion m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  float m_heading = 0.0f;
  uint32_t m_flags;
  IRigInstance* m_neighbours[2] = {nullptr, nullptr};
  AI::RuntimeRig::RigController* m_holder = nullptr;
};

TEST(CoverPointRegistry, BothKeysGiveTheirOwnInstanceTheSecondThrowingNoGrenades) {
  AI::RegisterTactics();
  ITactic* plain = TacticManager::GetTacticByCRC(0x68CD9E10);
  ITactic* noThrow = TacticManager::GetTacticByCRC(0x5DD39DD8);
  ASSERT_EQ(plain, Cover::GetInstance());
  ASSERT_EQ(noThrow, Cover::GetVariantInstance(0));
  ASSERT_NE(plain, noThrow);
  EXPECT_FALSE(Cover::GetInstance()->IsNoThrowVariant());
  EXPECT_TRUE(Cover::GetVariantInstance(0)->IsNoThrowVariant());
  for (ITactic* tactic : {plain, noThrow}) {
    EXPECT_STREQ(tactic->GetName(), "Tactic:CoverPointTactic");
    EXPECT_TRUE(tactic->IsInterruptible(nullptr));
    EXPECT_FALSE(tactic->EvalLowResolution(nullptr));
  }
}

TEST(CoverPointPeek, EachVisibilityPeeksFromItsOffsetAlongTheRigsUpAndRightAxes) {
  struct Case {
    uint32_t flag;
    CVector3 facingNorth;  // offset from the rig, heading 0: right is +x
  };
  const Case cases[] = {
      {Cover::VIS_CROUCH_LEFT, {-0.7f, 0.0f, 0.5f}}, {Cover::VIS_CROUCH_RIGHT, {0.7f, 0.0f, 0.5f}},
      {Cover::VIS_STAND_LEFT, {-0.7f, 0.0f, 1.2f}},  {Cover::VIS_STAND_RIGHT, {0.7f, 0.0f, 1.2f}},
      {Cover::VIS_CROUCH_OVER, {0.0f, 0.0f, 1.2f}},
  };
  const CVector3 at(10.0f, 5.0f, 1.0f);
  const TestRig north(at, false, 0);
  const TestRig south(at, true, 0);
  for (const Case& c : cases) {
    const Cover::Visibility* row = Cover::VisibilityOf(c.flag);
    ASSERT_NE(row, nullptr) << c.flag;
    const CVector3 a = Cover::PeekPoint(north, *row);
    EXPECT_NEAR(a.x, at.x + c.facingNorth.x, 1e-5f) << c.flag;
    EXPECT_NEAR(a.y, at.y, 1e-5f) << c.flag;
    EXPECT_NEAR(a.z, at.z + c.facingNorth.z, 1e-5f) << c.flag;
    // Turned round, the rig's right points to -x.
    const CVector3 b = Cover::PeekPoint(south, *row);
    EXPECT_NEAR(b.x, at.x - c.facingNorth.x, 1e-5f) << c.flag;
    EXPECT_NEAR(b.z, at.z + c.facingNorth.z, 1e-5f) << c.flag;
  }
  // The animations and weapon use contexts of the five.
  EXPECT_EQ(Cover::VisibilityOf(Cover::VIS_CROUCH_LEFT)->useContext, 2);
  EXPECT_EQ(Cover::VisibilityOf(Cover::VIS_CROUCH_RIGHT)->useContext, 3);
  EXPECT_EQ(Cover::VisibilityOf(Cover::VIS_CROUCH_OVER)->useContext, 4);
  EXPECT_EQ(Cover::VisibilityOf(Cover::VIS_STAND_LEFT)->useContext, 5);
  EXPECT_EQ(Cover::VisibilityOf(Cover::VIS_STAND_RIGHT)->useContext, 6);
  EXPECT_EQ(Cover::VisibilityOf(0x80000u), nullptr);
}

class CoverFight : public WeaponControllers {
 protected:
  void SetUp() override {
    WeaponControllers::SetUp();
    Agent().GetTimerController()->TrackTimers(Cover::kTimerTacticId, Cover::kTimerCount);
  }
  void TearDown() override {
    Agent().Actions().ClearActionList();
    Agent().GetRigController().ActionSetRig(nullptr, true);
    Agent().SetRequestWord(0, 0);
    Agent().SetRequestWord(1, 0);
    Agent().SetIsUnderFire(false);
    WeaponControllers::TearDown();
  }
  Cover& Tactic() { return *Cover::GetInstance(); }
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> ids;
    for (int i = 0; i < Agent().Actions().GetNumActions(); ++i) {
      const AIAction* action = Agent().Actions().GetAction(i);
      ids.push_back(action->GetProtocol() != 0 ? action->GetProtocol() : action->GetType());
    }
    return ids;
  }
  uint32_t Activity() { return Agent().GetRequestWord(0) == Cover::kRegistryKey ? Agent().GetRequestWord(1) : 0; }
  void SetFireCycle(float seconds) { Agent().GetTimerController()->SetTimer(Cover::kFireCycleTimer, seconds); }
};

TEST_F(CoverFight, VisibilitiesKeepOneHeightAndTheSideNearerTheEnemy) {
  struct Case {
    uint32_t flags;
    bool facingSouth;
    float enemyX;  // the enemy 20 ahead of the origin, this far along x
    uint32_t kept;
  };
  const Case cases[] = {
      {kLow, false, -5.0f, Cover::VIS_CROUCH_OVER | Cover::VIS_CROUCH_LEFT},
      {kLow, false, 5.0f, Cover::VIS_CROUCH_OVER | Cover::VIS_CROUCH_RIGHT},
      {kLow | kHigh, false, 5.0f, Cover::VIS_CROUCH_OVER | Cover::VIS_CROUCH_RIGHT},
      {kHigh, false, -5.0f, Cover::VIS_STAND_LEFT},
      {kHigh, true, -5.0f, Cover::VIS_STAND_RIGHT},  // turned round, the rig's right is -x
      {Cover::VIS_STAND_RIGHT, false, -5.0f, Cover::VIS_STAND_RIGHT},
      {Cover::VIS_CROUCH_LEFT | Cover::VIS_STAND_RIGHT, false, -5.0f, Cover::VIS_STAND_RIGHT},
      {Cover::VIS_CROUCH_OVER, false, 5.0f, Cover::VIS_CROUCH_OVER},
      {0x80000u | 0x100000u, false, 5.0f, 0},  // sides that are no peek positions
  };
  for (const Case& c : cases) {
    target.MoveTo(CVector3(c.enemyX, 20.0f, 0.0f));
    TestRig rig(CVector3(0.0f, 0.0f, 0.0f), c.facingSouth, c.flags | kCoverPoint);
    EXPECT_EQ(Cover::FilterVisibilityFlags(&Agent(), &rig, &target), c.kept) << std::hex << c.flags;
  }
  // Without an enemy a coin toss picks the side: both come up over a few draws.
  TestRig rig(CVector3(0.0f, 0.0f, 0.0f), false, kHigh);
  uint32_t seen = 0;
  for (int draw = 0; draw < 16; ++draw) seen |= Cover::FilterVisibilityFlags(&Agent(), &rig, nullptr);
  EXPECT_EQ(seen, kHigh);
}

TEST_F(CoverFight, ALowCoverIsFiredOverForTheFirstTwoSecondsOfACycleThenFromTheSide) {
  struct Case {
    uint32_t flags;
    float cycle;
    uint32_t chosen;
  };
  const Case cases[] = {
      {kLow, 0.0f, Cover::VIS_CROUCH_OVER},
      {kLow, 1.99f, Cover::VIS_CROUCH_OVER},
      {kLow, 2.0f, Cover::VIS_CROUCH_RIGHT},
      {kHigh, 0.0f, Cover::VIS_STAND_RIGHT},
      {Cover::VIS_STAND_RIGHT, 3.0f, Cover::VIS_STAND_RIGHT},
  };
  target.MoveTo(CVector3(5.0f, 20.0f, 0.0f));
  for (const Case& c : cases) {
    TestRig rig(CVector3(0.0f, 0.0f, 0.0f), false, c.flags | kCoverPoint);
    SetFireCycle(c.cycle);
    Tactic().PreDetermineNextVisability(&Agent(), &target, &rig);
    EXPECT_EQ(Tactic().GetChosenVisibility(), c.chosen) << std::hex << c.flags << " at " << c.cycle;
    // A pending throw leaves from the chosen peek point.
    const CVector3 peek = Cover::PeekPoint(rig, *Cover::VisibilityOf(c.chosen));
    const CVector3& from = Agent().WeaponSystem().GetFireController().GetCoverVisibilityPoint();
    EXPECT_FLOAT_EQ(from.x, peek.x);
    EXPECT_FLOAT_EQ(from.z, peek.z);
  }
}

TEST_F(CoverFight, SafeActionsQueueThePoseTheMovesAndTheReloadOfTheCoversHeight) {
  struct Case {
    Cover::SAFE_ACTION kind;
    uint32_t fromFlags;
    uint32_t toFlags;  // 0: no destination rig
    std::vector<uint32_t> steps;
    uint32_t activity;  // 0: left as it was
  };
  const Case cases[] = {
      {Cover::SAFE_COVER_POSE, kLow, 0, {Cover::kCrouchPose}, Cover::kActivityHolding},
      {Cover::SAFE_COVER_POSE, kHigh, 0, {Cover::kStandPose}, Cover::kActivityHolding},
      {Cover::SAFE_MOVE_LEFT, kLow, kLow, {Cover::kCrouchMoveLeft}, 0},
      {Cover::SAFE_MOVE_LEFT, kHigh, kLow, {Cover::kLeavePose, Cover::kCrouchMoveLeft}, 0},
      {Cover::SAFE_MOVE_RIGHT, kLow, kHigh, {Cover::kLeavePose, Cover::kStandMoveRight}, 0},
      {Cover::SAFE_MOVE_RIGHT, kHigh, kHigh, {Cover::kStandMoveRight}, 0},
      {Cover::SAFE_MOVE_RIGHT, kHigh, 0, {}, 0},
      {static_cast<Cover::SAFE_ACTION>(7), kLow, 0, {}, 0},
  };
  for (const Case& c : cases) {
    TestRig from(CVector3(0.0f, 0.0f, 0.0f), false, c.fromFlags | kCoverPoint | kRegistered);
    TestRig to(CVector3(1.5f, 0.0f, 0.0f), false, c.toFlags | kCoverPoint | kRegistered);
    Agent().SetRequestWord(0, 0);
    Tactic().SafeAction(&Agent(), c.kind, &from, c.toFlags != 0 ? &to : nullptr);
    EXPECT_EQ(Queued(), c.steps) << c.kind << " " << std::hex << c.fromFlags << " to " << c.toFlags;
    EXPECT_EQ(Activity(), c.activity) << c.kind;
    Agent().Actions().ClearActionList();
    Agent().GetRigController().UnLockRig(&from);
    Agent().GetRigController().UnLockRig(&to);
  }
  // A reload plays the crouched reload behind a low cover and the standing one behind
  // a high one.
  for (uint32_t flags : {kLow, kHigh}) {
    TestRig rig(CVector3(0.0f, 0.0f, 0.0f), false, flags | kCoverPoint);
    Rifle().SetAmmo(2, 60);
    ASSERT_TRUE(Tactic().SafeAction(&Agent(), Cover::SAFE_RELOAD, &rig, nullptr));
    const uint32_t reload = WeaponController::ProtocolsOf(flags == kLow ? 2 : 5).reload;
    EXPECT_EQ(Queued().front(), reload);
    EXPECT_EQ(Activity(), Cover::kActivityReloading);
    Agent().Actions().ClearActionList();
    Agent().GetRigController().UnLockRig(&rig);
  }
}

TEST_F(CoverFight, ContextActionsPeekAimAndThrowFromTheChosenSide) {
  target.MoveTo(CVector3(5.0f, 20.0f, 0.0f));
  TestRig rig(CVector3(0.0f, 0.0f, 0.0f), false, kHigh | kCoverPoint);
  const uint32_t peek = Cover::VisibilityOf(Cover::VIS_STAND_RIGHT)->peekAnimation;
  ASSERT_TRUE(Tactic().ContextSensitiveAction(&Agent(), Cover::CONTEXT_PEEK, &rig, &target));
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{peek, CheckVisibilityTargetAction::kType}));
  EXPECT_EQ(Activity(), Cover::kActivityPeeking);
  const auto* look = static_cast<const CheckVisibilityTargetAction*>(Agent().Actions().GetAction(1));
  EXPECT_FALSE(look->GetStopWhenVisible());
  Agent().Actions().ClearActionList();
  // Aiming is four short aims, each followed by a look that ends the loop once the
  // enemy is in sight.
  ASSERT_TRUE(Tactic().ContextSensitiveAction(&Agent(), Cover::CONTEXT_AIM, &rig, &target));
  const uint32_t aim = WeaponController::ProtocolsOf(6).aim;
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{aim, CheckVisibilityTargetAction::kType, aim,
                                             CheckVisibilityTargetAction::kType, aim,
                                             CheckVisibilityTargetAction::kType, aim,
                                             CheckVisibilityTargetAction::kType}));
  EXPECT_EQ(Activity(), Cover::kActivityAiming);
  Agent().Actions().ClearActionList();
  // Kinds that are none queue nothing, nor does a rig with no place to show oneself.
  EXPECT_FALSE(Tactic().ContextSensitiveAction(&Agent(), static_cast<Cover::CONTEXT_ACTION>(9), &rig, &target));
  TestRig blind(CVector3(0.0f, 0.0f, 0.0f), false, kCoverPoint | 0x80000u);
  EXPECT_FALSE(Cover::CheckVisibilityRig(&blind));
  for (Cover::CONTEXT_ACTION kind : {Cover::CONTEXT_PEEK, Cover::CONTEXT_FIRE, Cover::CONTEXT_THROW}) {
    EXPECT_FALSE(Tactic().ContextSensitiveAction(&Agent(), kind, &blind, &target)) << kind;
  }
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
  Agent().GetRigController().UnLockRig(&rig);
}

TEST_F(CoverFight, AReloadComesFirstAndComingUnderFireHidesTheSoldierOnce) {
  target.MoveTo(CVector3(5.0f, 20.0f, 0.0f));
  TestRig rig(CVector3(0.0f, 0.0f, 0.0f), false, kLow | kCoverPoint | kRegistered);
  AI::CoverPoint cover;
  cover.Init(&rig);
  // Below a fifth of the clip: the reload, whatever else is due.
  Rifle().SetAmmo(5, 60);
  Agent().SetIsUnderFire(true);
  ASSERT_TRUE(Tactic().EvalUseCover(&Agent(), cover));
  EXPECT_EQ(Activity(), Cover::kActivityReloading);
  EXPECT_TRUE(Agent().GetIsUnderFire()) << "the reload left the mark for the next evaluation";
  Agent().Actions().ClearActionList();
  // Under fire in cover: the cover pose, the hiding clock restarted.
  Rifle().SetAmmo(30, 60);
  Agent().SetRequestWord(0, Cover::kRegistryKey);
  Agent().SetRequestWord(1, Cover::kActivityThrowing);
  AI::TimerController& timers = *Agent().GetTimerController();
  timers.SetTimer(Cover::kHidingTimer, 9.0f);
  SetFireCycle(9.0f);  // the fire cycle is over: the throwing branch queues nothing
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  ASSERT_TRUE(Tactic().EvalUseCover(&Agent(), cover));
  EXPECT_EQ(Queued(), std::vector<uint32_t>{Cover::kCrouchPose});
  EXPECT_EQ(Activity(), Cover::kActivityHiding);
  EXPECT_EQ(timers.GetTimer(Cover::kHidingTimer), 0.0f);
  EXPECT_FALSE(Agent().GetIsUnderFire());
  Agent().Actions().ClearActionList();
  // Under fire again while hiding: he stays down and the clock runs on.
  timers.SetTimer(Cover::kHidingTimer, 0.5f);
  Agent().SetIsUnderFire(true);
  ASSERT_TRUE(Tactic().EvalUseCover(&Agent(), cover));
  EXPECT_EQ(Queued(), std::vector<uint32_t>{Cover::kCrouchPose});
  EXPECT_EQ(Activity(), Cover::kActivityHiding);
  EXPECT_EQ(timers.GetTimer(Cover::kHidingTimer), 0.5f);
  Agent().Actions().ClearActionList();
  Agent().GetRigController().UnLockRig(&rig);
}

// A soldier in cover who has no enemy counts as having seen none for ever: now and
// then he peeks for one.
TEST_F(CoverFight, ASoldierWithNoTargetPeeksForOne) {
  target.MoveTo(CVector3(0.0f, 5000.0f, 0.0f));  // out of every range
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  TestRig rig(CVector3(0.0f, 0.0f, 0.0f), false, kHigh | kCoverPoint | kRegistered);
  AI::CoverPoint cover;
  cover.Init(&rig);
  Rifle().SetAmmo(30, 60);
  int peeks = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    MathFunSRandom(seed);
    Agent().SetRequestWord(0, 0);
    Agent().SetRequestWord(1, 0);
    ASSERT_TRUE(Tactic().EvalUseCover(&Agent(), cover));
    EXPECT_EQ(Agent().Targeting().GetLastComputedTarget(), nullptr);
    if (Activity() == Cover::kActivityPeeking) ++peeks;
    Agent().Actions().ClearActionList();
  }
  EXPECT_GT(peeks, 0);
  Agent().GetRigController().UnLockRig(&rig);
}

TEST_F(CoverFight, AGrenadeIsThrownFromCoverOrABlockedArcSpendsOneEvaluationThenGivesUp) {
  target.MoveTo(CVector3(0.0f, 10.0f, 0.0f));
  TestRig rig(CVector3(0.0f, 0.0f, 0.0f), false, kLow | kCoverPoint | kRegistered);
  AI::CoverPoint cover;
  cover.Init(&rig);
  Agent().GetRigController().ActionSetRig(&rig, true);
  FireController& fire = Weapons().GetFireController();
  Rifle().SetAmmo(30, 60);
  // A clear arc: the throw is queued from the cover and the fire cycle starts again.
  Wait(5.1f);
  SetFireCycle(3.0f);
  ASSERT_TRUE(Weapons().WeaponQuery(WeaponController::kThrowDue));
  ASSERT_TRUE(Tactic().EvalUseCover(&Agent(), cover));
  EXPECT_EQ(Activity(), Cover::kActivityThrowing);
  EXPECT_GT(Agent().Actions().GetNumActions(), 0);
  EXPECT_FALSE(fire.IsTossPending());
  EXPECT_EQ(Agent().GetTimerController()->GetTimer(Cover::kFireCycleTimer), 0.0f);
  Agent().Actions().ClearActionList();
  // A tall wall between them: the bounce spends the evaluation, queueing nothing; the
  // next evaluation tries the direct arc, gives up, restarts the wait for the next
  // grenade and goes on to fight from the cover.
  AddWall(CVector3(0, 5, 0), CVector3(10, 0.1f, 40));
  Agent().SetRequestWord(0, 0);
  Wait(5.1f);
  ASSERT_TRUE(Tactic().EvalUseCover(&Agent(), cover));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
  EXPECT_TRUE(fire.IsTossPending());
  EXPECT_EQ(fire.GetThrowDistance(), AI::Weapon::kDirectThrow);
  ASSERT_TRUE(Tactic().EvalUseCover(&Agent(), cover));
  EXPECT_FALSE(fire.IsTossPending());
  EXPECT_EQ(Weapons().GetTimeSinceThrow(), 0.0f) << "the wait for the next grenade starts again";
  EXPECT_GT(Agent().Actions().GetNumActions(), 0) << "the evaluation went on past the throw";
  EXPECT_NE(Activity(), Cover::kActivityThrowing);
  Agent().Actions().ClearActionList();
  Agent().GetRigController().ActionSetRig(nullptr, true);
}

TEST_F(CoverFight, RigDataThatGivesNoCoverToShiftToQueuesNothing) {
  // The soldier keeps to a squad place at the origin (within 6, the default threshold).
  GpsMemberController member;
  member.SetMicroObjective(CVector3(0.0f, 0.0f, 0.0f));
  Agent().SetSquadMemberController(&member);
  target.MoveTo(CVector3(0.0f, 20.0f, 0.0f));
  // Two rigs each naming the other its left neighbour, neither with a place to show
  // oneself: the walk along the chain ends instead of going round for ever.
  TestRig a(CVector3(0.0f, 0.0f, 0.0f), false, kCoverPoint | kRegistered | 0x80000u);
  TestRig b(CVector3(1.5f, 0.0f, 0.0f), false, kCoverPoint | kRegistered | 0x80000u);
  a.SetNeighbours(&b, nullptr);
  b.SetNeighbours(&a, nullptr);
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &a, true), nullptr);
  // A rig down the chain with a view is found; one beyond the squad place's reach, not
  // in the path network, held by someone else, or facing away is not.
  TestRig c(CVector3(3.0f, 0.0f, 0.0f), false, kHigh | kCoverPoint | kRegistered);
  b.SetNeighbours(&c, nullptr);
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &a, true), &c);
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &c, false), &c);
  c.SetPosition(CVector3(7.0f, 0.0f, 0.0f));
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &a, true), nullptr);
  c.SetPosition(CVector3(3.0f, 0.0f, 0.0f));
  c.RemoveFlags(kRegistered);
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &a, true), nullptr);
  c.SetFlags(kRegistered);
  target.MoveTo(CVector3(0.0f, -20.0f, 0.0f));
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &a, true), nullptr);
  target.MoveTo(CVector3(0.0f, 20.0f, 0.0f));
  AI::RuntimeRig::RigController other;
  c.SetLockedBy(&other);
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &a, true), nullptr);
  // A shift whose first rig is held by another soldier queues nothing.
  a.SetNeighbours(&c, nullptr);
  a.SetFlags(kHigh);
  Agent().GetRigController().ActionSetRig(&a, true);
  EXPECT_FALSE(Tactic().MoveInCover(&Agent()));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
  // Let go, it is shifted to.
  c.SetLockedBy(nullptr);
  EXPECT_TRUE(Tactic().MoveInCover(&Agent()));
  EXPECT_EQ(Queued(), std::vector<uint32_t>{Cover::kStandMoveLeft});
  EXPECT_EQ(Activity(), Cover::kActivityShifting);
  Agent().Actions().ClearActionList();
  Agent().GetRigController().UnLockRig(&c);
  Agent().GetRigController().ActionSetRig(nullptr, true);
  // In no squad the soldier has no place to keep near: no rig of a chain is taken.
  Agent().SetSquadMemberController(nullptr);
  EXPECT_EQ(Tactic().SearchTarget(&Agent(), &target, &c, true), nullptr);
  EXPECT_FALSE(Tactic().Eval(&Agent()));
  EXPECT_FALSE(Tactic().Eval(nullptr));
}

}  // namespace
}  // namespace cover_point_tactic_test
