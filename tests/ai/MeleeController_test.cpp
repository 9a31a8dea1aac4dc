// A soldier's melee blow: it lands on a target before his chest, within half a unit
// past his rig's reach and less than a unit above or below the rig, and carries more
// than the target's health; a target behind or beside him, too far or too high is
// spared.

#include <gtest/gtest.h>

#include "ai/agent/FireActions.h"
#include "ai/agent/MeleeController.h"
#include "tests/ai/WeaponFixture.h"

namespace melee_controller_test {
namespace {

using soldier_test::TestRig;
using weapontest::WeaponControllers;

// A target that keeps the last blow it took.
class StruckTarget : public aitest::StandingTarget {
 public:
  using StandingTarget::StandingTarget;
  void HandleMeleeHit(SoldierAI* by, float amount) override {
    attacker = by;
    damage = amount;
  }
  SoldierAI* attacker = nullptr;
  float damage = 0.0f;
};

TEST_F(WeaponControllers, AMeleeBlowLandsOnlyBeforeTheChestWithinReachOfTheRigAndNearItsHeight) {
  struct Case {
    const char* what;
    bool inRig;  // the rig stands half a unit before him
    CVector3 target;  // from the soldier, who faces +y
    bool struck;
  };
  const Case cases[] = {
      {"before his chest, in reach", false, {0.0f, 0.4f, 0.0f}, true},
      {"at his back", false, {0.0f, -0.4f, 0.0f}, false},
      {"beside him", false, {0.4f, 0.05f, 0.0f}, false},
      {"past his reach", false, {0.0f, 0.6f, 0.0f}, false},
      {"in reach of his rig", true, {0.0f, 0.9f, 0.0f}, true},
      {"past his rig's reach", true, {0.0f, 1.1f, 0.0f}, false},
      {"above the rig but less than a unit", true, {0.0f, 0.9f, 0.9f}, true},
      {"a unit above the rig", true, {0.0f, 0.9f, 1.1f}, false},
  };
  // The rig of the soldier tests stands at (4, 5, 6).
  const CVector3 rigPosition(4.0f, 5.0f, 6.0f);
  const CVector3 soldierPosition = rigPosition - CVector3(0.0f, 0.5f, 0.0f);
  TestRig rig(0x1234, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CVector3 from = c.inRig ? soldierPosition : CVector3(0.0f, 0.0f, 0.0f);
    soldier.SetPosition(from);
    Agent().GetRigController().SetRig(c.inRig ? rig.Get() : nullptr);
    StruckTarget struck(from + c.target);
    Agent().Targeting().SetCurrentTarget(&struck, 100.0f, true);
    Agent().GetMeleeController().DoMeleeImpact(&Agent());
    EXPECT_EQ(struck.attacker, c.struck ? &Agent() : nullptr);
    EXPECT_FLOAT_EQ(struck.damage, c.struck ? struck.GetHealth() + AI::MeleeController::kBeyondHealth : 0.0f);
    Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  }
  Agent().GetRigController().SetRig(nullptr);
}

TEST_F(WeaponControllers, TheMeleeSequencesImpactActionStrikesAndWithoutATargetNothingHappens) {
  StruckTarget struck(CVector3(0.0f, 0.4f, 0.0f));
  CWeaponAction impact(CWeaponAction::kMeleeImpact);
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  AI::MeleeController().DoMeleeImpact(&Agent());
  EXPECT_EQ(struck.attacker, nullptr);
  Agent().Targeting().SetCurrentTarget(&struck, 100.0f, true);
  EXPECT_FALSE(impact.Run(1.0f, &Agent()));
  EXPECT_EQ(struck.attacker, &Agent());
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
}

}  // namespace
}  // namespace melee_controller_test
