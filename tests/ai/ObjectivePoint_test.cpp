// Objective points and their squad's controller: points made from the level writer's
// `objective` records, registered with the controller of their squad id and the first
// point made current at the level start; reaching a point hands the squad on (at once
// or after the wait), scripts disable, enable and activate points, the queries answer
// without a point, the target-group test, the read fields, and checkpoints that
// restore the points' states, the wait and the controller's current point.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "ai/squads/ObjectiveController.h"
#include "ai/squads/ObjectiveManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/PointFixture.h"
#include "tools/writers/SquadWriter.h"

namespace {

using AI::ObjectiveController;
using AI::ObjectiveManager;
using AI::ObjectivePoint;
using navtest::GroupListener;
using navtest::g_pointCore;

uint32_t Crc(const char* name) { return ZQ::CRC32::CalcString(name); }

class ObjectivePoints : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    ObjectivePoint::InitClass();
    ObjectiveController::InitClass();
    ObjectiveManager::Instance().Init(4);
    m_controller = std::make_unique<ObjectiveController>();
    m_controller->Init(Crc("P1"), Crc("Alpha"), "Alpha");
  }
  void TearDown() override {
    PlacedTriggers::Shutdown();
    m_controller.reset();
    ObjectiveManager::Instance().Shutdown();
    PointFixture::TearDown();
  }

  // Objective lines (NAME X Y Z HEADING KEY=VALUE...), made and started.
  void LoadObjectives(const std::vector<std::string>& lines) {
    std::vector<kestrel::tools::PropertyRecordSource> records;
    for (const std::string& line : lines) {
      std::istringstream in(line);
      std::string name, word, error;
      in >> name;
      std::vector<std::string> words;
      while (in >> word) words.push_back(word);
      kestrel::tools::PropertyRecordSource record;
      ASSERT_TRUE(kestrel::tools::MakeObjectivePointRecord(name, words, record, error)) << error;
      records.push_back(record);
    }
    LoadPoints({}, {}, records);
  }
  static ObjectivePoint* Point(const std::string& name) {
    TriggerObject* trigger = Trigger(name);
    return ObjectivePoint::Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
  }
  // The squad stands at the position for one update.
  void SquadAt(float x, float y) { m_controller->Update(CVector3(x, y, 0.0f)); }

  std::unique_ptr<ObjectiveController> m_controller;
};

const std::string kVolume = " VolumeShape=int:0 VolumeRadius=float:2";

TEST_F(ObjectivePoints, TheSquadsFirstPointBecomesCurrentAtTheLevelStartAndTheOthersWait) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha next=P2" + kVolume, "P2 30 10 0 0 squad=Alpha" + kVolume,
                  "Stray 0 0 0 0 squad=Nobody" + kVolume});
  ASSERT_NE(Point("P1"), nullptr);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P1"));
  EXPECT_TRUE(m_controller->HasObjectiveChanged());
  EXPECT_EQ(m_controller->GetPointCount(), 2);
  EXPECT_STREQ(Point("P1")->GetStateName(), "Active");
  EXPECT_STREQ(Point("P2")->GetStateName(), "Inactive");
  // A point of a squad nobody registered gets no controller and is never current.
  EXPECT_EQ(Point("Stray")->GetController(), nullptr);
  EXPECT_STREQ(Point("Stray")->GetStateName(), "Inactive");
}

TEST_F(ObjectivePoints, ReachingAPointWithoutAWaitMakesTheNextCurrentInTheSameFrame) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha next=P2 messages=Go groups=Band" + kVolume,
                  "P2 30 10 0 0 squad=Alpha" + kVolume});
  GroupListener band({Crc("Band")});
  EventReceivers::Add(band);
  m_controller->ClearObjectiveChanged();
  SquadAt(0.0f, 0.0f);  // outside the volume
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P1"));
  SquadAt(11.0f, 10.5f);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P2"));
  EXPECT_TRUE(m_controller->HasObjectiveChanged());
  EXPECT_STREQ(Point("P1")->GetStateName(), "Inactive");  // deactivated by the change
  EXPECT_STREQ(Point("P2")->GetStateName(), "Active");
  ASSERT_EQ(band.events.size(), 1u);
  EXPECT_EQ(band.events[0], Crc("Go"));
  EventReceivers::Remove(band);
  // The last point of the chain keeps the squad for good.
  SquadAt(30.0f, 10.0f);
  EXPECT_STREQ(Point("P2")->GetStateName(), "ObjectiveReached");
  SquadAt(30.0f, 10.0f);  // reported again: ignored
  EXPECT_STREQ(Point("P2")->GetStateName(), "ObjectiveReached");
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P2"));
}

TEST_F(ObjectivePoints, AWaitOfThreeSecondsHandsTheSquadOnAfterThreeTimes5994Ticks) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha next=P2 wait=3" + kVolume, "P2 30 10 0 0 squad=Alpha" + kVolume});
  SquadAt(10.0f, 10.0f);
  EXPECT_STREQ(Point("P1")->GetStateName(), "ObjectiveReached");
  ASSERT_TRUE(Point("P1")->GetTimer().IsArmed());
  EXPECT_FLOAT_EQ(Point("P1")->GetTimer().GetTimeLeft(), 3.0f * 59.94f);
  ESM::Timer::UpdateTimers(3.0f * 59.94f - 1.0f);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P1"));
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P2"));
  EXPECT_STREQ(Point("P1")->GetStateName(), "Inactive");
}

TEST_F(ObjectivePoints, DeactivatingAWaitingPointCancelsTheWaitAndAFreshReachStartsAFreshOne) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha next=P2 wait=3" + kVolume, "P2 30 10 0 0 squad=Alpha" + kVolume});
  SquadAt(10.0f, 10.0f);
  ESM::Timer::UpdateTimers(100.0f);
  Fire("P1", ScriptMessage::kDeactivate);
  EXPECT_STREQ(Point("P1")->GetStateName(), "Inactive");
  EXPECT_FALSE(Point("P1")->GetTimer().IsArmed());
  Fire("P1", ScriptMessage::kActivate);
  SquadAt(10.0f, 10.0f);
  EXPECT_FLOAT_EQ(Point("P1")->GetTimer().GetTimeLeft(), 3.0f * 59.94f);
}

TEST_F(ObjectivePoints, ADisabledCurrentPointStaysCurrentButIsNeitherReachedNorActivatedUntilEnabled) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha next=P2" + kVolume, "P2 30 10 0 0 squad=Alpha" + kVolume});
  Fire("P1", ScriptMessage::kDisable);
  EXPECT_STREQ(Point("P1")->GetStateName(), "Disabled");
  SquadAt(10.0f, 10.0f);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P1"));
  EXPECT_STREQ(Point("P1")->GetStateName(), "Disabled");
  Fire("P1", ScriptMessage::kEnable);
  EXPECT_STREQ(Point("P1")->GetStateName(), "Inactive");
  // A script activating another point makes it current; the silenced point hears
  // nothing more.
  Fire("P2", ScriptMessage::kActivate);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P2"));
  Fire("P1", ScriptMessage::kDisablePermanently);
  EXPECT_STREQ(Point("P1")->GetStateName(), "Deaf");
  Fire("P1", ScriptMessage::kActivate);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P2"));
}

TEST_F(ObjectivePoints, FieldsAreReadWithTheirDefaultsAndClamps) {
  LoadObjectives({"P1 10 10 0 90 squad=Alpha radius=7 threshold=0.1 maintain=3 engage=12 break=40 tactics=Rush "
                  "formation=3 speed=7 stance=-1 fast=1 no-threats=1 all-members=1 lod=Other" +
                      kVolume});
  const ObjectivePoint* point = Point("P1");
  EXPECT_FLOAT_EQ(point->GetSquadRadius(), 7.0f);
  EXPECT_FLOAT_EQ(point->GetMicroObjectiveThreshold(), 0.1f);
  EXPECT_FLOAT_EQ(point->GetMaintainDistance(), 3.0f);
  EXPECT_FLOAT_EQ(point->GetEngagementDistance(), 12.0f);
  EXPECT_FLOAT_EQ(point->GetBreakingDistance(), 40.0f);
  EXPECT_EQ(point->GetTacticsList(), Crc("Rush"));
  EXPECT_EQ(point->GetFormation(), 3u);
  EXPECT_EQ(point->GetLocomotionSpeed(), 4);  // 7 read as 4
  EXPECT_EQ(point->GetIdleStance(), 0);       // a negative stance read as 0
  EXPECT_EQ(point->GetFlags(), 0x32u);
  EXPECT_EQ(point->GetAILODSetting(), ObjectivePoint::kAILODSettings[0]);  // not one of the three
  EXPECT_TRUE(m_controller->GetObjectiveProperty(0x12));
  EXPECT_FALSE(m_controller->GetObjectiveProperty(0x14));
  const CVector3 direction = m_controller->GetDirectionVector();
  EXPECT_NEAR(direction.x, -1.0f, 1e-5f);  // heading 90 degrees faces -x
  EXPECT_NEAR(direction.y, 0.0f, 1e-5f);
  // A level whose points' class has no speed field: the default speed. (A field one
  // point of a class sets, its class holds for every point of it.)
  LoadObjectives({"P2 30 10 0 0 squad=Alpha"});
  EXPECT_EQ(Point("P2")->GetLocomotionSpeed(), 2);
}

TEST_F(ObjectivePoints, WithoutACurrentPointTheQueriesGiveTheirFallbacks) {
  const ObjectiveController none;
  EXPECT_FALSE(none.GetObjectiveProperty(0x10));
  EXPECT_EQ(none.GetSquadRadius(), 0.0f);
  EXPECT_EQ(none.GetMicroObjectiveThreshold(), 0.0f);
  EXPECT_EQ(none.GetSquadMaintainDistance(), -1.0f);
  EXPECT_EQ(none.GetSquadEngagementDistance(), -1.0f);
  EXPECT_EQ(none.GetSquadBreakingDistance(), -1.0f);
  EXPECT_EQ(none.GetTacticList(), 0u);
  EXPECT_EQ(none.GetLocomotionSpeed(), 2);
  EXPECT_EQ(none.GetIdleStance(), 0);
  EXPECT_EQ(none.GetFormation(), 0u);
  EXPECT_EQ(none.GetAILODSetting(), 0x6E5D84F9u);
  EXPECT_TRUE(none.DoesTargetGroupMatch(propertydata::FlexPropList()));
  EXPECT_EQ(none.GetPosition(), CVector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(none.GetDirectionVector(), CVector3(0.0f, 0.0f, 0.0f));
}

FixedFlexPropList List(std::initializer_list<const char*> names) {
  FixedFlexPropList list;
  for (const char* name : names) list.Add(Crc(name));
  return list;
}

TEST_F(ObjectivePoints, TargetGroupsAreTestedExclusionFirst) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha include=A exclude=B", "Open 0 0 0 0 squad=Alpha exclude=B"});
  struct Case {
    const char* point;
    FixedFlexPropList list;
    bool match;
  } cases[] = {
      {"P1", List({"B", "A"}), false}, {"P1", List({"A"}), true}, {"P1", List({"C"}), false},
      {"P1", List({}), false},         {"Open", List({"C"}), true}, {"Open", List({}), true},
      {"Open", List({"B"}), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Point(c.point)->DoesTargetGroupMatch(c.list), c.match) << c.point << " " << c.list.GetCount();
}

TEST_F(ObjectivePoints, ACheckpointTakenWhileAPointWaitsRestoresTheWaitAndTheCurrentPoint) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha next=P2 wait=3" + kVolume, "P2 30 10 0 0 squad=Alpha" + kVolume});
  SquadAt(10.0f, 10.0f);
  ESM::Timer::UpdateTimers(60.0f);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  ASSERT_TRUE(CheckpointMgr::GetSingleton()->IsCheckpointValid());

  // The level restarts: the points are made afresh and the squad starts on its first.
  PlacedTriggers::CreateScriptObjects();
  m_controller = std::make_unique<ObjectiveController>();
  m_controller->Init(Crc("P1"), Crc("Alpha"), "Alpha");
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  Fire("P2", ScriptMessage::kActivate);
  ASSERT_EQ(m_controller->GetCurrentPoint(), Point("P2"));

  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_STREQ(Point("P1")->GetStateName(), "ObjectiveReached");
  EXPECT_STREQ(Point("P2")->GetStateName(), "Inactive");
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P1"));
  ASSERT_TRUE(Point("P1")->GetTimer().IsArmed());
  EXPECT_FLOAT_EQ(Point("P1")->GetTimer().GetTimeLeft(), 3.0f * 59.94f - 60.0f);
  ESM::Timer::UpdateTimers(3.0f * 59.94f - 60.0f);
  EXPECT_EQ(m_controller->GetCurrentPoint(), Point("P2"));
}

TEST_F(ObjectivePoints, ACheckpointNamingNoStateOrNoControllerIsRefusedWithoutACrash) {
  LoadObjectives({"P1 10 10 0 0 squad=Alpha next=P2" + kVolume, "P2 30 10 0 0 squad=Alpha" + kVolume});
  EXPECT_EQ(ObjectiveController::FindByIndex(-1), nullptr);
  EXPECT_EQ(ObjectiveController::FindByIndex(4), nullptr);
  EXPECT_EQ(ObjectiveController::FindByIndex(0), m_controller.get());
  EXPECT_EQ(ObjectivePoint::FindByTriggerIndex(2047), nullptr);
  // A state index outside the table keeps the point's state.
  navtest::g_pointCore.TotalReset();
  g_GameSettings.PrepareCheckpointSave();
  int bad = 42;
  float time = 0.0f;
  g_GameSettings.SerializeValue(bad, 32);
  g_GameSettings.SerializeValue(time);
  g_GameSettings.CompleteCheckpointSave();
  g_GameSettings.PrepareCheckpointLoad();
  ICheckpointable::Command command{ObjectivePoint::kRestoreHandlerId, GetTriggerIndex(Trigger("P1"))};
  Point("P1")->RestoreState(command);
  EXPECT_STREQ(Point("P1")->GetStateName(), "Active");
}

}  // namespace
