// The watch a patrolling soldier keeps as he walks: an enemy coming into sight ends
// the walk and the broken pass is queued again; an enemy out of sight, or the one
// already in sight when the walk set off, lets him walk on.

#include <gtest/gtest.h>

#include "ai/tactics/PatrolLookoutAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetingSystem.h"
#include "tests/ai/WeaponFixture.h"

namespace {

using weapontest::StandingTarget;

class PatrolLookout : public weapontest::WeaponControllers {
 protected:
  void TearDown() override {
    Agent().SetPatrolRoute(0);
    WeaponControllers::TearDown();
  }
  // One step of the lookout as the queue runs it.
  bool Step(PatrolLookoutAction& lookout) {
    const bool goesOn = lookout.Run(1.0f, &Agent());
    lookout.SetHasRun();
    return goesOn;
  }

  StandingTarget other{CVector3(5, 20, 0)};
};

TEST_F(PatrolLookout, AnEnemyComingIntoSightEndsTheWalkAndTheBrokenPassIsQueuedAgain) {
  struct Case {
    const char* what;
    bool inSightAtStart;  // `target` in sight at the first step
    bool newInSight;      // then `other` becomes the enemy, in sight or not
    bool walkEnds;
  };
  const Case cases[] = {
      {"nobody, then an enemy in sight", false, true, true},
      {"nobody, then an enemy out of sight", false, false, false},
      {"an enemy in sight from the start, then another in sight", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On a route, his first pass queued.
    Agent().SetPatrolRoute(0x1234u);
    Agent().CountPatrolPass();
    Agent().Targeting().SetCurrentTarget(c.inSightAtStart ? &target : nullptr, 100.0f, c.inSightAtStart);
    PatrolLookoutAction lookout;
    EXPECT_TRUE(lookout.GetCompletesParent());
    EXPECT_TRUE(Step(lookout));
    EXPECT_TRUE(Step(lookout)) << "the enemy in sight when he set off";
    Agent().Targeting().SetCurrentTarget(&other, 100.0f, c.newInSight);
    EXPECT_EQ(Step(lookout), !c.walkEnds);
    EXPECT_EQ(Agent().GetPatrolPasses(), c.walkEnds ? 0 : 1);
    EXPECT_EQ(Agent().IsPatrolPassResumed(), c.walkEnds);
  }
}

}  // namespace
