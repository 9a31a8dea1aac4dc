// A squad member's walk to his place: he sets off (a locomotion action queued) for the
// place his squad gives him unless he stands on it; once he has set off for a place, he
// sets off again for it only when he stands farther from it than the squad's threshold.
// The agent's update consults the walk when he has nothing queued.

#include <gtest/gtest.h>

#include "ai/agent/CLocomotionAction.h"
#include "ai/tactics/TacticSquadMove.h"
#include "tests/ai/SquadFixture.h"

namespace {

using navtest::Member;

class SquadWalk : public navtest::SquadFixture {
 protected:
  // Whether the tactic queued a walk; the queue is emptied again.
  static bool SetsOff(Member& member) {
    const bool queued = AI::TacticSquadMove::Eval(member.agent);
    EXPECT_EQ(member.agent.Actions().GetNumActions(), queued ? 1 : 0);
    if (queued) {
      EXPECT_EQ(member.agent.Actions().GetAction(0)->GetType(), CLocomotionAction::kType);
    }
    member.agent.Actions().ClearActionList();
    return queued;
  }
};

TEST_F(SquadWalk, AMemberWalksToHisPlaceAndAgainOnlyOnceHeHasFallenOutOfTheSquadsReach) {
  LoadSquads({"Alpha 5 5 0 0 first=P1"}, {"P1 20 20 0 0 squad=Alpha threshold=1.5"});
  Member& member = AddMember("Alpha", {5, 5, 0});
  GpsMemberController& controller = *member.agent.GetSquadMemberController();
  EXPECT_FALSE(SetsOff(member)) << "no place yet";
  EXPECT_EQ(member.agent.GetSquadPlaceSetOffFor(), nullptr);
  struct Step {
    CVector3 place;
    CVector3 standing;
    bool setsOff;
  };
  const Step steps[] = {
      {{5.2f, 5, 0}, {5, 5, 0}, false},  // within the fine threshold (0.25)
      {{9, 5, 0}, {5, 5, 0}, true},      // 4 away
      {{9, 5, 0}, {8, 5, 0}, false},     // set off before, and 1 away: within 1.5
      {{9, 5, 0}, {7, 5, 0}, true},      // 2 away: out of the squad's reach
      {{8, 6, 0}, {8.5f, 5.5f, 0}, true},  // a new place, 0.71 away
      {{8, 6, 0}, {8.1f, 6, 0}, false},  // on it
  };
  for (const Step& step : steps) {
    controller.SetMicroObjective(step.place);
    member.node.Place(step.standing);
    EXPECT_EQ(SetsOff(member), step.setsOff) << step.place.x << "," << step.place.y;
  }
  ASSERT_NE(member.agent.GetSquadPlaceSetOffFor(), nullptr);
  EXPECT_EQ(*member.agent.GetSquadPlaceSetOffFor(), CVector3(8, 6, 0));
}

TEST_F(SquadWalk, TheAgentsUpdateSetsOffForTheSquadsPlaceWhenItHasNothingQueued) {
  LoadSquads({"Alpha 5 5 0 0 first=P1"}, {"P1 20 20 0 0 squad=Alpha"});
  Member& member = AddMember("Alpha", {5, 5, 0});
  member.agent.GetSquadMemberController()->SetMicroObjective({12, 5, 0});
  member.agent.Update(1.0f);
  ASSERT_NE(member.agent.GetSquadPlaceSetOffFor(), nullptr);
  EXPECT_EQ(*member.agent.GetSquadPlaceSetOffFor(), CVector3(12, 5, 0));
  // Dying, he walks nowhere.
  member.agent.GetSquadMemberController()->SetMicroObjective({14, 5, 0});
  member.agent.SetIsDying(true);
  member.agent.Actions().ClearActionList();
  member.agent.Update(1.0f);
  EXPECT_EQ(*member.agent.GetSquadPlaceSetOffFor(), CVector3(12, 5, 0));
}

}  // namespace
