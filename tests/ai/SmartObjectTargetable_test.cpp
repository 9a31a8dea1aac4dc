// A smart object as a target of the AI: it has a listed target view only while its
// state lets the AI aim at it, and the view scores 40 less the distance, 0 from 40
// units on, with the object's position, team and hit points.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ai/agent/SmartObjectTargetable.h"
#include "ai/agent/TargetableFakeObject.h"
#include "ai/agent/TargetingSystem.h"
#include "core/GameTicks.h"
#include "tests/ai/TargetFixture.h"
#include "core/VOP.h"
#include "game/IEvent.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/LevelStreamWriter.h"
#include "vehicles/SmartObjectFields.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/VehicleSteps.h"

namespace smart_object_targetable_test {

namespace Field = SmartObjectField;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;
using kestrel::tools::LevelStreamText;
using kestrel::tools::LevelStreamWords;

constexpr uint32_t kIntKind = 1;
constexpr uint32_t kIdKind = 2;
// The state flag field that lets the AI aim at the object.
constexpr uint32_t kTargetableField = 0x9F66DA47;

LevelStreamResource Record(const char* name, const char* type) {
  LevelStreamResource resource;
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId(type);
  return resource;
}

// "Bunker", 60 hit points, on the Axis side: "Manned" (the AI may aim at it) goes to
// "Abandoned" (it may not) on "Leave", and back on "Return".
std::vector<LevelStreamResource> BunkerRecords() {
  std::vector<LevelStreamResource> records;
  for (const auto& [name, target, event] : {std::tuple{"ToAbandoned", "Abandoned", "Leave"},
                                            std::tuple{"ToManned", "Manned", "Return"}}) {
    LevelStreamResource transition = Record(name, "SOBStateTransitionType");
    transition.fields.push_back(LevelStreamWords(Field::Transition::kTarget, kIdKind, {LevelStreamId(target)}));
    transition.fields.push_back(LevelStreamText(Field::Transition::kEvent, event));
    records.push_back(transition);
  }
  LevelStreamResource manned = Record("Manned", "SOBStateType");
  manned.fields.push_back(LevelStreamWords(kTargetableField, kIntKind, {1}));
  manned.fields.push_back(LevelStreamWords(Field::State::kTeam, kIdKind, {Field::kTeamLabels[1]}));
  manned.fields.push_back(LevelStreamWords(Field::State::kTransition, kIdKind, {LevelStreamId("ToAbandoned")}));
  records.push_back(manned);
  LevelStreamResource abandoned = Record("Abandoned", "SOBStateType");
  abandoned.fields.push_back(LevelStreamWords(Field::State::kTransition, kIdKind, {LevelStreamId("ToManned")}));
  records.push_back(abandoned);
  LevelStreamResource bunker = Record("Bunker", "SmartObjectType");
  bunker.fields.push_back(LevelStreamText(Field::Definition::kName, "Bunker"));
  for (const char* state : {"Manned", "Abandoned"}) {
    bunker.fields.push_back(LevelStreamWords(Field::Definition::kState, kIdKind, {LevelStreamId(state)}));
  }
  bunker.fields.push_back(LevelStreamWords(Field::Definition::kMaxHitPoints, kIntKind, {60}));
  records.push_back(bunker);
  return records;
}

class SmartObjectTargetableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    savedSteps_ = kestrel::vehicles::g_steps;
    SmartObject::Targetable::Install();
    TargetableObject::InitClass();
    SmartObject::Manager::InitClass();
    Factory()->OnAssetsLoaded();
    kestrel::tools::LevelStreamDescription description;
    description.resources = BunkerRecords();
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    SmartObject::Manager::Init();
    bunker_ = static_cast<SmartObject::Instance*>(Factory()->CreateSimNode(LevelStreamId("Bunker")));
    ASSERT_NE(bunker_, nullptr);
    bunker_->Initialize(LevelStreamId("Bunker"), nullptr, -1);
    bunker_->SetPosition(CVector3(10.0f, 0.0f, 0.0f));
  }
  void TearDown() override {
    Factory()->OnShutdown();
    CDestructorQueue::Reset();
    CScene::g_scene.Reset();
    SmartObject::Manager::Shutdown();
    TargetableObject::ShutdownClass();
    kestrel::vehicles::g_steps = savedSteps_;
  }
  static ISimNodeConstructor* Factory() { return CSimNodeFactory::FindConstructor(SmartObject::Factory::kTypeId); }
  void Send(const char* event) {
    SimpleEvent simple(LevelStreamId(event));
    bunker_->HandleEventOrMessage(simple);
  }

  kestrel::vehicles::Steps savedSteps_;
  SmartObject::Instance* bunker_ = nullptr;
};

TEST_F(SmartObjectTargetableTest, TheViewScoresFortyLessTheDistance) {
  TargetableObject* view = SceneNodeCast<TargetableObject>(bunker_);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsInTargetList());
  EXPECT_EQ(view->GetTargetTeam(), TargetableObject::kAxis);
  EXPECT_FLOAT_EQ(view->GetHealth(), 60.0f);
  const CVector3 aim = view->GetWeaponAimLocation(nullptr);  // no soldier: the position
  EXPECT_FLOAT_EQ(aim.x, 10.0f);
  EXPECT_FLOAT_EQ(aim.z, 0.0f);
  struct Case {
    float x;
    float score;
  } cases[] = {{10.0f, 40.0f}, {20.0f, 30.0f}, {0.0f, 30.0f}, {45.0f, 5.0f}, {50.0f, 0.0f}, {90.0f, 0.0f}};
  for (const Case& c : cases) {
    TargetableFakeObject observer;
    const CVector3 at(c.x, 0.0f, 0.0f);
    observer.Init(at, at, TargetableObject::kAllied);
    EXPECT_FLOAT_EQ(view->EvaluateScore(&observer), c.score) << "observer at " << c.x;
    EXPECT_FLOAT_EQ(view->EvaluateScoreVersusTanks(&observer), c.score) << "observer at " << c.x;
  }
}

TEST_F(SmartObjectTargetableTest, OnlyAStateThatLetsTheAIAimHasAView) {
  const int listed = TargetableObject::GetTargetCount();
  Send("Leave");
  EXPECT_EQ(bunker_->GetAITarget(), nullptr);
  EXPECT_EQ(SceneNodeCast<TargetableObject>(bunker_), nullptr);
  EXPECT_EQ(TargetableObject::GetTargetCount(), listed - 1);
  Send("Return");
  ASSERT_NE(SceneNodeCast<TargetableObject>(bunker_), nullptr);
  EXPECT_EQ(TargetableObject::GetTargetCount(), listed);
}

// An Allied agent 10 units from the Axis object: an Axis marker 25 units away scores
// 75 (as a soldier scores) and wins over the object's 30; once the marker is gone the
// object is the best target, until it leaves the state the AI may aim at.
TEST_F(SmartObjectTargetableTest, AnAgentsTargetingSystemPicksTheObjectByItsScore) {
  target_test::Marker agent({10.0f, 10.0f, 0.0f}, TargetableObject::kAllied);
  TargetingSystem& targeting = agent.Targeting(50.0f);
  const auto compute = [&targeting] {
    targeting.Update(kSecondsPerTick);
    return targeting.ComputeBestTarget();
  };
  TargetableObject* view = SceneNodeCast<TargetableObject>(bunker_);
  ASSERT_NE(view, nullptr);
  {
    target_test::Marker soldier({10.0f, 35.0f, 0.0f}, TargetableObject::kAxis);
    EXPECT_EQ(compute(), &soldier);
  }
  EXPECT_EQ(compute(), view);
  EXPECT_FLOAT_EQ(targeting.GetTargetScore(), 30.0f);
  Send("Leave");
  EXPECT_EQ(compute(), nullptr);
}

}  // namespace smart_object_targetable_test
