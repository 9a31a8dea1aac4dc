// A vehicle as a target of the AI and its crew's targeting: the crew made with the
// vehicle lists the vehicle's view, which scores 100 less the distance (tank crews
// alike), is seen and aimed at 2 units up, takes the crew's side from the placed
// property and its health, and leaves every targeting system when the vehicle dies;
// the crew, run by the vehicle's AI update, picks an enemy as tanks see them; bad
// placed values are mended or refused with a message.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ai/crews/CVehicleAI.h"
#include "ai/crews/TargetableVehicleObject.h"
#include "core/GameTicks.h"
#include "tests/ai/TargetFixture.h"
#include "tests/support/RecordTriggers.h"
#include "vehicles/CVehicle.h"
#include "vehicles/VehicleSteps.h"

namespace vehicle_target_test {

using target_test::Marker;
using testsupport::FloatField;
using testsupport::IntField;
using testsupport::RecordTrigger;
using testsupport::RecordTriggers;

constexpr uint32_t kRangeField = CVehicleAI::kTargetingRangeField;

// The text without its lines that hold `part`.
std::string WithoutLinesHolding(const std::string& text, const char* part) {
  std::string kept;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    if (line.find(part) == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

class VehicleTarget : public target_test::Targets {
 protected:
  void SetUp() override {
    m_savedSteps = kestrel::vehicles::g_steps;
    CVehicleAI::Install();
  }
  void TearDown() override {
    m_vehicle.reset();
    m_triggers.reset();
    CVehicle::Reset();
    kestrel::vehicles::g_steps = m_savedSteps;
  }
  // A vehicle at the place, made from a placed property with the fields (none: made
  // without a property).
  CVehicle& Place(const CVector3& at, std::vector<testsupport::RecordField> fields, bool withRecord = true) {
    m_vehicle.reset();
    m_triggers.reset();
    if (withRecord) {
      m_triggers = std::make_unique<RecordTriggers>(std::vector<RecordTrigger>{{"", "Panzer", std::move(fields)}});
      EXPECT_TRUE(m_triggers->IsMade()) << m_triggers->Error();
    }
    m_vehicle = std::make_unique<CVehicle>();
    CMatrix place(true);
    place.SetPos(at);
    m_vehicle->SetTMLocalToWorld(place);
    if (withRecord && m_triggers->IsMade()) m_vehicle->SetAssociatedTrigger(&(*m_triggers)[0]);
    m_vehicle->InitVehicle();
    return *m_vehicle;
  }
  // Two AI updates of one tick: the crew's once-a-frame selection runs in one of them.
  void Think() {
    m_vehicle->UpdateAI(1.0f);
    m_vehicle->UpdateAI(1.0f);
  }
  CVehicleAI& Crew() { return *static_cast<CVehicleAI*>(m_vehicle->GetAIObject()); }
  TargetableObject* View() { return SceneNodeCast<TargetableObject>(m_vehicle.get()); }

  kestrel::vehicles::Steps m_savedSteps;
  std::unique_ptr<RecordTriggers> m_triggers;
  std::unique_ptr<CVehicle> m_vehicle;
};

TEST_F(VehicleTarget, TheViewScoresAHundredLessTheDistanceAndStandsWhereTheVehicleStands) {
  Place({10, 0, 0}, {IntField(CVehicleAI::kTeamField, TargetableObject::kAxis)});
  TargetableObject* view = View();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, &Crew().GetTargetView());
  EXPECT_TRUE(view->IsInTargetList());
  struct Case {
    CVector3 observer;
    float score;
  };
  const float infinity = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{{10, 0, 0}, 100.0f}, Case{{10, 30, 0}, 70.0f}, Case{{10, 0, 99.5f}, 0.5f},
                        Case{{110, 0, 0}, 0.0f}, Case{{10, 150, 0}, 0.0f}, Case{{infinity, 0, 0}, 0.0f}}) {
    Marker observer(c.observer, TargetableObject::kAllied);
    EXPECT_FLOAT_EQ(view->EvaluateScore(&observer), c.score) << c.observer.x << " " << c.observer.y;
    EXPECT_FLOAT_EQ(view->EvaluateScoreVersusTanks(&observer), c.score);
  }
  EXPECT_FLOAT_EQ(view->EvaluateScore(nullptr), 0.0f);
  const CVector3 aim(10, 0, 2);
  CVector3 ground;
  view->GetGroundLocation(ground);
  EXPECT_EQ(ground, CVector3(10, 0, 0));
  EXPECT_EQ(view->GetVisualAimLocation(nullptr), aim);
  EXPECT_EQ(view->GetWeaponAimLocation(nullptr), aim);
  EXPECT_EQ(view->GetCinematicAimLocation(nullptr), aim);
  EXPECT_EQ(view->GetTargetTeam(), TargetableObject::kAxis);
  EXPECT_FLOAT_EQ(view->GetHealth(), 100.0f);
  EXPECT_EQ(view->GetTargetingSystem(), &Crew().Targeting());
  for (int kind = AI::kNoiseHeard; kind <= AI::kCloseEnemy; ++kind) {
    EXPECT_FLOAT_EQ(view->EvaluateThreat(static_cast<AI::ThreatType>(kind)), 0.0f);
  }
  EXPECT_FALSE(view->CanMelee());
  EXPECT_EQ(view->GetRigController(), nullptr);
  EXPECT_FALSE(view->IsInRig());
  EXPECT_EQ(view->GetAILOD(), 0);
  EXPECT_FALSE(view->ShouldLeadTarget(nullptr));
  EXPECT_FALSE(view->IsFake());
}

TEST_F(VehicleTarget, ABadSideLeavesTheVehicleOnNoSideWithAMessageAndABadRangeLooksFiftyMetres) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    bool withRecord;
    std::vector<testsupport::RecordField> fields;
    TargetableObject::ETeam team;
    float range;
    const char* message;  // null: none
  };
  const Case cases[] = {
      {"allied, 20 m", true, {IntField(CVehicleAI::kTeamField, 1), FloatField(kRangeField, 20.0f)},
       TargetableObject::kAllied, 20.0f, nullptr},
      {"no range", true, {IntField(CVehicleAI::kTeamField, 2)}, TargetableObject::kAxis, 50.0f, nullptr},
      {"negative range", true, {IntField(CVehicleAI::kTeamField, 2), FloatField(kRangeField, -3.0f)},
       TargetableObject::kAxis, 50.0f, nullptr},
      {"range no number", true, {IntField(CVehicleAI::kTeamField, 2), FloatField(kRangeField, nan)},
       TargetableObject::kAxis, 50.0f, "holds nan, not a finite number"},
      {"no side", true, {FloatField(kRangeField, 20.0f)}, TargetableObject::kNoTeam, 20.0f, "neither Allied"},
      {"side 3", true, {IntField(CVehicleAI::kTeamField, 3)}, TargetableObject::kNoTeam, 50.0f, "side 3"},
      {"no record", false, {}, TargetableObject::kNoTeam, 50.0f, "has no placed record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    Place({0, 0, 0}, c.fields, c.withRecord);
    // The fixture's level is of the property data version without an area network,
    // which its first placing says; only what the vehicle says counts here.
    const std::string said =
        WithoutLinesHolding(testing::internal::GetCapturedStdout(), "carries no area network");
    EXPECT_EQ(View()->GetTargetTeam(), c.team);
    EXPECT_FLOAT_EQ(Crew().Targeting().GetMaxRange(), c.range);
    if (c.message != nullptr) {
      EXPECT_NE(said.find(c.message), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    // A vehicle on no side targets nothing and nobody targets it.
    Marker enemy({0, 10, 0}, TargetableObject::kAllied);
    TargetingSystem& soldier = enemy.Targeting(50.0f);
    m_vehicle->UpdateAI(1.0f);
    soldier.Update(kSecondsPerTick);
    const bool sided = c.team != TargetableObject::kNoTeam && c.team != TargetableObject::kAllied;
    EXPECT_EQ(soldier.ComputeBestTarget(), sided ? View() : nullptr);
    m_vehicle.reset();
    m_triggers.reset();
  }
}

TEST_F(VehicleTarget, AKilledVehicleLeavesEveryTargetingSystemAndTheList) {
  Place({0, 0, 0}, {IntField(CVehicleAI::kTeamField, TargetableObject::kAxis)});
  Marker rifleman({0, 20, 0}, TargetableObject::kAllied);
  TargetingSystem& aiming = rifleman.Targeting(50.0f);
  aiming.Update(kSecondsPerTick);
  ASSERT_EQ(aiming.ComputeBestTarget(), View());
  Think();
  ASSERT_EQ(Crew().Targeting().GetLastComputedTarget(), &rifleman);
  m_vehicle->SetDestroyed(true);
  EXPECT_EQ(aiming.GetLastComputedTarget(), nullptr);
  EXPECT_FALSE(Crew().GetTargetView().IsInTargetList());
  EXPECT_FLOAT_EQ(View()->GetHealth(), 0.0f);
  EXPECT_EQ(Crew().Targeting().GetLastComputedTarget(), nullptr);
  // A dead crew chooses nothing any more.
  Think();
  EXPECT_EQ(Crew().Targeting().GetLastComputedTarget(), nullptr);
  // The view goes with its vehicle.
  const int count = TargetableObject::GetTargetCount();
  m_vehicle.reset();
  EXPECT_EQ(TargetableObject::GetTargetCount(), count);
  Place({0, 0, 0}, {IntField(CVehicleAI::kTeamField, TargetableObject::kAxis)});
  EXPECT_EQ(TargetableObject::GetTargetCount(), count + 1);
  m_vehicle.reset();
  EXPECT_EQ(TargetableObject::GetTargetCount(), count);
}

TEST_F(VehicleTarget, TheCrewRunByTheVehiclesAIUpdatePicksAnEnemyAsTanksSeeThemUnlessParked) {
  Place({0, 0, 0}, {IntField(CVehicleAI::kTeamField, TargetableObject::kAxis), FloatField(kRangeField, 40.0f)});
  Marker rifleman({0, 10, 0}, TargetableObject::kAllied);
  Marker gunner({0, -30, 0}, TargetableObject::kAllied);
  Marker comrade({0, 2, 0}, TargetableObject::kAxis);
  Marker beyond({0, 45, 0}, TargetableObject::kAllied);
  beyond.SetTankBonus(100.0f);
  TargetingSystem& gunnerAims = gunner.Targeting(50.0f);
  m_vehicle->SetParked(true);
  Think();
  EXPECT_EQ(Crew().Targeting().GetLastComputedTarget(), nullptr);
  m_vehicle->SetParked(false);
  Think();
  EXPECT_EQ(Crew().Targeting().GetLastComputedTarget(), &rifleman);
  EXPECT_FLOAT_EQ(Crew().Targeting().GetTargetScore(), 90.0f);
  // An anti-tank weapon outweighs twenty metres; the chosen one learns he was singled
  // out, with the vehicle as his threat.
  gunner.SetTankBonus(100.0f);
  Think();
  EXPECT_EQ(Crew().Targeting().GetLastComputedTarget(), &gunner);
  EXPECT_EQ(gunnerAims.GetLastComputedTarget(), View());
  // Nobody left in range: the crew lets go at once.
  rifleman.MoveTo({0, 41, 0});
  gunner.MoveTo({0, -41, 0});
  Think();
  EXPECT_EQ(Crew().Targeting().GetLastComputedTarget(), nullptr);
}

}  // namespace vehicle_target_test
