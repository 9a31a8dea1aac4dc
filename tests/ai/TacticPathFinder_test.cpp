// The path-finder tactic: a squad member standing on his place (0.05 units or nearer,
// no next place posted elsewhere) or whose fixed-fire rig stands on it stays; farther
// off, or with a next place elsewhere, he walks into his fixed-fire rig put at the
// place facing the squad's threat; outside a squad, or before his squad gives him a
// place, the tactic declines with nothing queued. Every evaluation takes the
// tactic's timers.

#include <gtest/gtest.h>

#include "ai/agent/CLocomotionAction.h"
#include "ai/rigs/RigControllerNPC.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticPathFinder.h"
#include "ai/tactics/TacticRegistration.h"
#include "ai/agent/TimerController.h"
#include "tests/ai/SquadFixture.h"

namespace tactic_path_finder_test {
namespace {

using navtest::Member;

// The loader's third list holds rig definitions. PathFinder passes this line to it, while
// PathFinderWithoutRigs leaves the list out, which is the only difference between the two levels.
constexpr const char* kFixedFireRig = "rigdefinition @0x619A7533 type=FixedFire protocols=fixed-fire";

// Each test starts from a level with the squad Alpha, its place P1 and the fixed-fire rig
// definition. No member exists yet, and none has a place until the test posts one through
// SetMicroObjective.
class PathFinder : public navtest::SquadFixture {
 protected:
  void SetUp() override {
    SquadFixture::SetUp();
    LoadSquads({"Alpha 5 5 0 0 first=P1"}, {"P1 20 20 0 0 squad=Alpha"}, {kFixedFireRig});
  }
  // Queued actions and current rigs are cleared first, while the members can still be walked
  // through; the base fixture's own teardown comes last.
  void TearDown() override {
    for (auto& member : m_members) {
      member->agent.Actions().ClearActionList();
      member->agent.GetRigController().DestroyCurrentRig();
    }
    SquadFixture::TearDown();
  }
  static TacticPathFinder& Tactic() { return *TacticPathFinder::GetInstance(); }
  // Whether the tactic queued a walk; the queue is emptied again.
  static bool Walks(Member& member) {
    // The answer and the queue have to agree: accepting without an action, or declining with one
    // left behind, fails the check below in whichever test called this.
    const bool accepted = Tactic().Eval(&member.agent);
    const AIAction* first = member.agent.Actions().GetAction(0);
    EXPECT_EQ(accepted, first != nullptr);
    if (first != nullptr) {
      EXPECT_EQ(first->GetType(), CLocomotionAction::kType);
    }
    // Without this a second call for the same member would find the earlier walk still at the
    // front of the queue and take it for a new one.
    member.agent.Actions().ClearActionList();
    return accepted;
  }
};

// A level without the fixed-fire rig's definition gives its soldiers none: there is no
// rig to walk into, and the tactic declines.
class PathFinderWithoutRigs : public navtest::SquadFixture {};

TEST_F(PathFinderWithoutRigs, WithoutAFixedFireRigTheTacticDeclines) {
  LoadSquads({"Alpha 5 5 0 0 first=P1"}, {"P1 20 20 0 0 squad=Alpha"});
  Member& member = AddMember("Alpha", {5, 5, 0});
  // The place is about 7.07 units from where he stands, so distance alone would make him walk and
  // only the lack of a rig can explain the refusal.
  member.agent.GetSquadMemberController()->SetMicroObjective({12, 6, 0});
  ASSERT_EQ(member.agent.GetRigController().GetFixedFireRig(0), nullptr);
  EXPECT_FALSE(TacticPathFinder::GetInstance()->Eval(&member.agent));
  EXPECT_EQ(member.agent.Actions().GetNumActions(), 0);
}

TEST(PathFinderRegistry, TheRegistryHandsOutTheOneInstanceByItsName) {
  AI::RegisterTactics();
  EXPECT_EQ(TacticPathFinder::kRegistryKey, 0xE0E055C9u);
  ITactic* tactic = TacticManager::GetTacticByCRC(TacticPathFinder::kRegistryKey);
  ASSERT_EQ(tactic, TacticPathFinder::GetInstance());
  EXPECT_STREQ(tactic->GetName(), "Tactic:TacticPathFinder");
  EXPECT_EQ(tactic->GetNameCrc(), NameCrc("Tactic:TacticPathFinder"));
  // Both questions are asked with a null agent, so neither answer may depend on reading one.
  EXPECT_TRUE(tactic->IsInterruptible(nullptr));
  EXPECT_FALSE(tactic->EvalLowResolution(nullptr));
}

TEST_F(PathFinder, AMemberWalksOnlyWhenNeitherHeNorHisRigStandsOnHisPlace) {
  const CVector3 place(10, 10, 0);
  struct Case {
    const char* what;
    CVector3 standing;
    bool nextPosted;
    CVector3 next;
    bool walks;
  };
  // The first two rows bracket the 0.05 limit from either side. The fifth shows that a next place
  // only 0.0003 away counts as the same place, so it does not set him walking, while one 4 units
  // away does.
  const Case cases[] = {
      {"0.04 from his place", {10.04f, 10, 0}, false, {}, false},
      {"0.06 from his place", {10.06f, 10, 0}, false, {}, true},
      {"on his place, the next place the same", {10, 10, 0}, true, {10, 10, 0}, false},
      {"on his place, the next place elsewhere", {10, 10, 0}, true, {14, 10, 0}, true},
      {"0.04 from his place, the next place 0.0003 off", {10, 10.04f, 0}, true, {10.0003f, 10, 0}, false},
      {"far from his place", {5, 5, 0}, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh member for each row keeps a place, rig or timer left by one row from deciding the
    // next.
    Member& member = AddMember("Alpha", c.standing);
    GpsMemberController& controller = *member.agent.GetSquadMemberController();
    controller.SetMicroObjective(place);
    // A next place that was never posted is a case of its own, so the empty vector in those rows
    // is only a filler and never reaches the controller.
    if (c.nextPosted) controller.SetNextMicroObjective(c.next);
    EXPECT_EQ(Walks(member), c.walks);
  }
}

TEST_F(PathFinder, AMemberWhoseFixedFireRigStandsOnHisPlaceStays) {
  Member& member = AddMember("Alpha", {5, 5, 0});
  member.agent.GetSquadMemberController()->SetMicroObjective({10, 10, 0});
  AI::RuntimeRig::RigControllerNPC& rigs = member.agent.GetRigController();
  CMatrix there(true);
  // The rig is 0.03 from the place, inside the limit, while the man himself is about 7.07 away. If
  // he stays, it is the rig that keeps him.
  there.SetPos(CVector3(10.03f, 10, 0));
  AI::RuntimeRig::IRigInstance* rig = rigs.GetFixedFireRigAtDestination(there);
  ASSERT_NE(rig, nullptr);
  // The rig is made his current one and locked before the tactic is asked; until here it has only
  // been put at the destination.
  rigs.ActionSetRig(rig, true);
  rigs.ActionLockRig(rig);
  EXPECT_FALSE(Walks(member));
  // At 0.1 from the place the rig no longer counts as standing on it, and with nothing else
  // changed the same member walks.
  there.SetPos(CVector3(10.1f, 10, 0));
  rig->SetLocalToWorld(there);
  EXPECT_TRUE(Walks(member));
}

TEST_F(PathFinder, TheWalkEndsAtTheFixedFireRigPutOnThePlaceFacingTheThreat) {
  Member& member = AddMember("Alpha", {5, 5, 0});
  member.agent.GetSquadMemberController()->SetMicroObjective({12, 6, 0});
  AI::TimerController& timers = *member.agent.GetTimerController();
  // The timers first run under another id, so the checks after Eval can pass only if the tactic
  // switched them to its own.
  timers.TrackTimers(9, 3);
  // Eval is called directly because Walks would empty the queue, and the walk's points are still
  // needed below.
  ASSERT_TRUE(TacticPathFinder::GetInstance()->Eval(&member.agent));
  EXPECT_EQ(timers.GetTacticId(), TacticPathFinder::kTimerTacticId);
  EXPECT_EQ(timers.GetNumTimers(), TacticPathFinder::kTimerCount);
  const auto* walk = static_cast<const CLocomotionAction*>(member.agent.Actions().GetAction(0));
  // The cast of a null action stays null, so this check and the type check must both come before
  // the points are read.
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(walk->GetType(), CLocomotionAction::kType);
  EXPECT_NEAR(walk->GetPoints().back().x, 12.0f, 0.01f);
  EXPECT_NEAR(walk->GetPoints().back().y, 6.0f, 0.01f);
  const AI::RuntimeRig::IRigInstance* rig = member.agent.GetRigController().GetFixedFireRig(0);
  ASSERT_NE(rig, nullptr);
  CVector3 rigPosition;
  rig->GetPosition(rigPosition);
  EXPECT_NEAR(rigPosition.DistanceXY(CVector3(12, 6, 0)), 0.0f, 0.001f);
  // Equal headings may be written a full turn apart: pi and -pi differ by 2 pi, which normalizing
  // brings back to 0.
  EXPECT_NEAR(MathFunNormalizeAngleNegativePiToPi(rig->GetOrientation() -
                                                  member.agent.GetSquadMemberController()->GetThreatDirection()),
              0.0f, 0.001f);
}

TEST_F(PathFinder, OutsideASquadOrWithoutAPlaceTheTacticDeclinesWithNothingQueued) {
  Member& loner = AddMember("Nobody", {5, 5, 0});
  // No squad called Nobody was loaded, so he has no member controller and the tactic must cope
  // with a null one.
  ASSERT_EQ(loner.agent.GetSquadMemberController(), nullptr);
  EXPECT_FALSE(Walks(loner));
  Member& member = AddMember("Alpha", {5, 5, 0});
  ASSERT_FALSE(member.agent.GetSquadMemberController()->IsMicroObjectiveSet());
  EXPECT_FALSE(Walks(member)) << "a member his squad has given no place stands where he is";
}

}  // namespace
}  // namespace tactic_path_finder_test
