// Creative rig points: made from their placed records, a rig of the named type at the
// point's place while active, a second activation ignored, disabled for good by
// "Disable" or by the first soldier leaving when the record asks, its state back after
// a restart from a checkpoint; the group filter;
// the messages of a soldier entering; records without a rig type or naming an unknown
// one refused with a message (the level writer refuses the first).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/rigs/CreativeRigPoint.h"
#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigPointEvents.h"
#include "ai/tactics/TacticRigSearch.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/PointFixture.h"
#include "tools/writers/PlacedTriggerWriter.h"

namespace creative_rig_point_test {
namespace {

using AI::RuntimeRig::CreativeRigPoint;
using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::RigEnterEvent;
using AI::RuntimeRig::RigExitEvent;

// The one rig type in these levels: "Ledge", with its entry and its exit both at 0,-1,0. The
// fixture tests load it, so a record naming another type, such as "Balcony", has nothing to
// resolve to.
const std::vector<std::string> kLedge = {"rigdefinition Ledge type=Ledge radius=1", "rigentry Ledge 0,-1,0",
                                         "rigexit Ledge 0,-1,0"};

class CreativeRigPoints : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    // Comes after the base fixture is up and before the test body loads records that name the
    // class.
    CreativeRigPoint::InitClass();
  }
  // Looks the name up afresh on each call, so after a restart it finds the newly made object.
  // Don't keep the pointer across CreateScriptObjects.
  static CreativeRigPoint* Point(const std::string& name) {
    TriggerObject* trigger = Trigger(name);
    return CreativeRigPoint::Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
  }
};

TEST_F(CreativeRigPoints, AnActivePointOwnsARigOfItsTypeAtItsPlaceAndAnswersTheQueryOnce) {
  // The numbers are the place (12, 14, 0) and the heading in degrees. The type is given here as a
  // path and in the other tests as a bare name; both must lead to the same id.
  LoadPoints(kLedge, {"Roof CreativeRigPoint 12 14 0 90 RuntimeRig=text:rigs/Ledge.rig StartActive=int:1"});
  CreativeRigPoint* point = Point("Roof");
  ASSERT_NE(point, nullptr);
  EXPECT_STREQ(point->GetStateName(), "Active");
  EXPECT_EQ(point->GetRigType(), kestrel::tools::LevelStreamId("Ledge"));  // the base name of the text
  IRigInstance* rig = point->GetRig();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->GetType(), kestrel::tools::LevelStreamId("Ledge"));
  EXPECT_NE(rig->GetFlags() & AI::RuntimeRig::RigFlags::kRegistered, 0u);
  CVector3 position;
  rig->GetPosition(position);
  EXPECT_FLOAT_EQ(position.x, 12.0f);
  EXPECT_FLOAT_EQ(position.y, 14.0f);
  // The record's 90 degrees come back as radians: 90 * pi / 180 = 1.5707964, within a small
  // tolerance for the conversion.
  EXPECT_NEAR(rig->GetOrientation(), 1.5707964f, 1e-5f);
  EXPECT_EQ(AI::RuntimeRig::AskCreativeRigPoint(rig), point);
  Fire("Roof", ScriptMessage::kActivate);  // not listed in "Active"
  // The same pointer as before shows that the second activation neither replaced the rig nor made
  // another one.
  EXPECT_EQ(point->GetRig(), rig);
  Fire("Roof", ScriptMessage::kDisable);
  EXPECT_STREQ(point->GetStateName(), "Disabled");
  EXPECT_EQ(point->GetRig(), nullptr);
  Fire("Roof", ScriptMessage::kActivate);  // "Disabled" hears nothing
  EXPECT_EQ(point->GetRig(), nullptr);
}

TEST_F(CreativeRigPoints, AnInactivePointHasNoRigAndAnswersNoQueryUntilActivated) {
  // Without a StartActive word the point begins in "Inactive", so loading alone must not make a
  // rig.
  LoadPoints(kLedge, {"Roof CreativeRigPoint 12 14 0 0 RuntimeRig=text:Ledge"});
  CreativeRigPoint* point = Point("Roof");
  ASSERT_NE(point, nullptr);
  EXPECT_STREQ(point->GetStateName(), "Inactive");
  EXPECT_EQ(point->GetRig(), nullptr);
  AI::RuntimeRig::QueryCreativeRigEvent query;
  Tell(point, query);
  // No answer leaves the query's field null, which is how a caller tells that no creative rig
  // point stands behind what it asked.
  EXPECT_EQ(query.answer, nullptr);
  Fire("Roof", ScriptMessage::kActivate);
  ASSERT_NE(point->GetRig(), nullptr);
  // Deactivating also takes the rig away, but the point goes back to "Inactive", the state that
  // heard Activate just above. "Disabled" is the one with no way back.
  Fire("Roof", ScriptMessage::kDeactivate);
  EXPECT_STREQ(point->GetStateName(), "Inactive");
  EXPECT_EQ(point->GetRig(), nullptr);
}

TEST_F(CreativeRigPoints, WithDisableWhenLeftTheFirstSoldierToLeaveDisablesThePoint) {
  // The two records differ in OneShot and in place only, so the different ends below come from
  // that one property.
  LoadPoints(kLedge, {"Once CreativeRigPoint 12 14 0 0 RuntimeRig=text:Ledge StartActive=int:1 OneShot=int:1",
                      "Often CreativeRigPoint 20 14 0 0 RuntimeRig=text:Ledge StartActive=int:1"});
  for (const char* name : {"Once", "Often"}) {
    CreativeRigPoint* point = Point(name);
    ASSERT_NE(point->GetRig(), nullptr) << name;
    // Both events are built with null, so the outcome rests on the events themselves. Entering
    // comes first, as it would for a soldier who later leaves.
    RigEnterEvent enter(nullptr);
    Tell(point, enter);
    RigExitEvent exit(nullptr);
    Tell(point, exit);
  }
  EXPECT_STREQ(Point("Once")->GetStateName(), "Disabled");
  EXPECT_EQ(Point("Once")->GetRig(), nullptr);
  EXPECT_STREQ(Point("Often")->GetStateName(), "Active");
  EXPECT_NE(Point("Often")->GetRig(), nullptr);
}

TEST_F(CreativeRigPoints, AnEmptyFilterAdmitsEverySoldierAndAListAdmitsItsGroupsOnly) {
  LoadPoints(kLedge, {"Open CreativeRigPoint 12 14 0 0 RuntimeRig=text:Ledge",
                      "Closed CreativeRigPoint 20 14 0 0 RuntimeRig=text:Ledge Filter=list:0x51,0x52"});
  struct Case {
    const char* point;
    propertydata::FixedFlexPropList groups;
    bool admitted;
  };
  // One shared group is enough: {0x60, 0x52} passes "Closed" through 0x52 although 0x60 is not
  // listed. A soldier without groups passes the empty filter but never a list, as there is nothing
  // to match.
  const Case cases[] = {
      {"Open", {}, true},         {"Open", {0x60}, true},          {"Closed", {}, false},
      {"Closed", {0x60}, false},  {"Closed", {0x60, 0x52}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Point(c.point)->DoesGroupMatch(c.groups.GetList()), c.admitted)
        << c.point << " " << c.groups.GetList().GetCount();
  }
}

TEST_F(CreativeRigPoints, ASoldierEnteringTheRigSendsTheEnterMessagesToTheirGroups) {
  // The first hashed property lists the messages sent on entering, the second the groups that get
  // them: here Activate to group 7.
  LoadPoints(kLedge, {"Roof CreativeRigPoint 12 14 0 0 RuntimeRig=text:Ledge StartActive=int:1 "
                      "0xF2BE3C91=list:Activate 0x219931C1=list:7"});
  navtest::GroupListener seven({7}), other({12});
  EventReceivers::Add(seven);
  EventReceivers::Add(other);
  RigEnterEvent enter(nullptr);
  Tell(Point("Roof"), enter);
  RigExitEvent exit(nullptr);  // its lists are empty: nothing is sent
  Tell(Point("Roof"), exit);
  // The listeners are locals, so they are taken out before the checks. An ASSERT placed between
  // Add and Remove could return early and leave them registered after they are gone.
  EventReceivers::Remove(seven);
  EventReceivers::Remove(other);
  // Exactly one event is expected: a second would mean that leaving had sent something too.
  EXPECT_EQ(seven.events, std::vector<uint32_t>{ScriptMessage::kActivate});
  EXPECT_TRUE(other.events.empty());
}

TEST_F(CreativeRigPoints, ARecordWithoutARigTypeOrWithAnUnknownOneIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    const char* rigType;  // null: the record has no rig type (the writer would refuse it)
    const char* message;
  };
  const Case cases[] = {
      {"Bare", nullptr, "CreativeRigPoint Bare: no rig type"},
      {"Odd", "Balcony", "CreativeRigPoint Odd: the level has no rig of type"},
  };
  std::vector<kestrel::tools::PropertyRecordSource> records;
  for (const Case& c : cases) {
    kestrel::tools::PropertyRecordSource record;
    std::string error;
    // The writer refuses a record without a rig type, so "Bare" is first written with "Ledge" and
    // loses the value afterwards.
    ASSERT_TRUE(kestrel::tools::MakePlacedObjectRecord(
        c.name, "CreativeRigPoint",
        {"12", "14", "0", "0", std::string("RuntimeRig=text:") + (c.rigType != nullptr ? c.rigType : "Ledge"),
         "StartActive=int:1"},
        record, error))
        << error;
    // Relies on the rig type being the first stored value, as it is the first word after the four
    // numbers of the place. Keep that order in the word list above.
    if (c.rigType == nullptr) record.values.erase(record.values.begin());
    records.push_back(record);
  }
  // Capturing has to start before the load, because the points print their refusals while they are
  // being made.
  testing::internal::CaptureStdout();
  LoadPoints(kLedge, {}, records);
  const std::string messages = testing::internal::GetCapturedStdout();
  for (const Case& c : cases) {
    CreativeRigPoint* point = Point(c.name);
    // A refused record still gives a point object. What it lacks is the rig, even though
    // StartActive asks for one.
    ASSERT_NE(point, nullptr) << c.name;
    EXPECT_EQ(point->GetRig(), nullptr) << c.name;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}

TEST_F(CreativeRigPoints, ARestartFromACheckpointBringsBackEachPointsState) {
  LoadPoints(kLedge, {"Used CreativeRigPoint 12 14 0 0 RuntimeRig=text:Ledge StartActive=int:1",
                      "Waiting CreativeRigPoint 20 14 0 0 RuntimeRig=text:Ledge StartActive=int:1"});
  // The checkpoint holds "Used" as Disabled and "Waiting" as Active, so both kinds of state have
  // to survive the restart.
  Fire("Used", ScriptMessage::kDisable);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  ASSERT_TRUE(CheckpointMgr::GetSingleton()->IsCheckpointValid());

  // The level restarts: the script objects are made afresh and started.
  PlacedTriggers::CreateScriptObjects();
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  // Started afresh, "Used" is active again from its record. With "Waiting" then deactivated, each
  // point is in a state other than its stored one, and the restore has to change both.
  ASSERT_NE(Point("Used")->GetRig(), nullptr);
  Fire("Waiting", ScriptMessage::kDeactivate);

  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_STREQ(Point("Used")->GetStateName(), "Disabled");
  EXPECT_EQ(Point("Used")->GetRig(), nullptr);
  EXPECT_STREQ(Point("Waiting")->GetStateName(), "Active");
  // Restoring the state name alone would not do: an active point must also own a rig again, of the
  // type its record names.
  ASSERT_NE(Point("Waiting")->GetRig(), nullptr);
  EXPECT_EQ(Point("Waiting")->GetRig()->GetType(), kestrel::tools::LevelStreamId("Ledge"));
}

TEST(CreativeRigPointWriter, APointWithoutItsRigTypeIsRefused) {
  struct Case {
    std::vector<std::string> words;
    bool written;
  };
  // The property must be present and must be text: the second case leaves it out, the third gives
  // it as an integer. Both get the same message, which shows the form expected.
  const Case cases[] = {
      {{"0", "0", "0", "0", "RuntimeRig=text:Ledge"}, true},
      {{"0", "0", "0", "0", "StartActive=int:1"}, false},
      {{"0", "0", "0", "0", "RuntimeRig=int:4"}, false},
  };
  for (const Case& c : cases) {
    kestrel::tools::PropertyRecordSource record;
    std::string error;
    EXPECT_EQ(kestrel::tools::MakePlacedObjectRecord("Roof", "CreativeRigPoint", c.words, record, error), c.written)
        << c.words.back();
    if (!c.written) {
      EXPECT_NE(error.find("RuntimeRig=text:NAME"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace creative_rig_point_test
