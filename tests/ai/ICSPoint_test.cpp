// In-context-scene points: made from their placed records, started by the level start,
// a rig at the property's place while active; one-shot and re-armed points after a
// soldier leaves, the group filter, reactions that send messages with or without a
// sound, and a checkpoint taken while active with time left on the timer.

#include <gtest/gtest.h>

#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigPointEvents.h"
#include "audio/GameSoundEvents.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/PointFixture.h"

namespace {

using AI::RuntimeRig::ICSPoint;
using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::QueryICSEvent;
using AI::RuntimeRig::RigEnterEvent;
using AI::RuntimeRig::RigExitEvent;
using navtest::GroupListener;

// One rig of type ICS, named Bench, with its entry and exit both at 0,-1,0. The placed points
// below refer to it by that name, either bare or as a file path.
const std::vector<std::string> kBench = {"rigdefinition Bench type=ICS radius=1 protocols=ics",
                                         "rigentry Bench 0,-1,0", "rigexit Bench 0,-1,0"};

class ICSPoints : public navtest::PointFixture {};

TEST_F(ICSPoints, ActivatedAtLevelStartItOwnsARigAtItsPlaceAndAnswersTheQuery) {
  // A placed record reads as name, class, position, heading in degrees, then properties as
  // key=type:value pairs. Here the rig is named by path, rigs/Bench.rig, where the later tests
  // write plain Bench.
  LoadPoints(kBench, {"Scene ICSPoint 12 14 0 90 0x7369CABC=text:rigs/Bench.rig 0x3543808E=int:1 "
                      "0x016DB2D0=int:1 0x65B3FB76=int:1 0x9BDB212C=float:2"});
  ICSPoint* point = Ics("Scene");
  ASSERT_NE(point, nullptr);
  EXPECT_STREQ(point->GetStateName(), "Active");
  EXPECT_EQ(point->GetRigDefinition(), kestrel::tools::LevelStreamId("Bench"));  // base name of the file
  EXPECT_TRUE(point->IsLoop());
  EXPECT_TRUE(point->IsLipSync());
  EXPECT_FALSE(point->IsOneShot());
  EXPECT_EQ(point->GetHeadTracking(), 1u);
  // The record gives the delay in seconds and the point hands it back in ticks, 59.94 to the
  // second, so 2 becomes 119.88.
  EXPECT_FLOAT_EQ(point->GetReactivationDelay(), 2.0f * 59.94f);
  IRigInstance* rig = point->GetRig();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->GetEventReceiver(), point);
  EXPECT_NE(rig->GetFlags() & AI::RuntimeRig::RigFlags::kRegistered, 0u);
  CVector3 position;
  rig->GetPosition(position);
  EXPECT_FLOAT_EQ(position.x, 12.0f);
  EXPECT_FLOAT_EQ(position.y, 14.0f);
  // The 90 degrees of the record arrive at the rig as radians, a quarter turn being about 1.5708;
  // the conversion is why this compares within a tolerance.
  EXPECT_NEAR(rig->GetOrientation(), 1.5707964f, 1e-5f);
  QueryICSEvent query;
  // The query is sent to the rig's receiver, not to the point directly, which shows that code
  // holding just a rig can find the point that owns it.
  Tell(rig->GetEventReceiver(), query);
  EXPECT_EQ(query.answer, point);
}

TEST_F(ICSPoints, WithoutActivationAtStartItWaitsInactiveWithoutARigAndIgnoresUnlistedMessages) {
  // This record lacks the 0x3543808E=int:1 carried by the points that are active right after the
  // level start.
  LoadPoints(kBench, {"Scene ICSPoint 12 14 0 0 0x7369CABC=text:Bench"});
  ICSPoint* point = Ics("Scene");
  ASSERT_NE(point, nullptr);
  EXPECT_STREQ(point->GetStateName(), "Inactive");
  EXPECT_EQ(point->GetRig(), nullptr);
  Fire("Scene", ScriptMessage::kPlay);  // not listed in "Inactive"
  EXPECT_STREQ(point->GetStateName(), "Inactive");
  Fire("Scene", ScriptMessage::kActivate);
  EXPECT_STREQ(point->GetStateName(), "Active");
  EXPECT_NE(point->GetRig(), nullptr);
}

TEST_F(ICSPoints, AOneShotPointIsDisabledForGoodByTheFirstExitWithNoTimerArmed) {
  // The one-shot setting is combined with a delay of two seconds on purpose: the exit must disable
  // the point even though the record also asks for a reactivation.
  LoadPoints(kBench, {"Scene ICSPoint 12 14 0 0 0x7369CABC=text:Bench 0x3543808E=int:1 0x6672B460=int:1 "
                      "0x9BDB212C=float:2"});
  ICSPoint* point = Ics("Scene");
  ASSERT_NE(point->GetRig(), nullptr);
  RigEnterEvent enter(nullptr);
  Tell(point, enter);
  RigExitEvent exit(nullptr);
  Tell(point, exit);
  EXPECT_STREQ(point->GetStateName(), "Disabled");
  EXPECT_EQ(point->GetRig(), nullptr);
  // An armed timer here would mean that the delay had been honoured ahead of the one-shot setting.
  EXPECT_FALSE(point->GetTimer().IsArmed());
  Fire("Scene", ScriptMessage::kActivate);  // "Disabled" hears nothing
  EXPECT_EQ(point->GetRig(), nullptr);
}

TEST_F(ICSPoints, WithADelayOfTwoAnExitDeactivatesItAndTheTimerBringsTheRigBack) {
  LoadPoints(kBench, {"Scene ICSPoint 12 14 0 0 0x7369CABC=text:Bench 0x3543808E=int:1 0x9BDB212C=float:2 "
                      "0x5E695E6B=int:1"});
  ICSPoint* point = Ics("Scene");
  // The waiting state comes from the record, is ended by the play message and is set again by the
  // exit, so a point that has been brought back needs a new play message.
  EXPECT_TRUE(point->IsWaitingForPlay());
  Fire("Scene", ScriptMessage::kPlay);
  EXPECT_FALSE(point->IsWaitingForPlay());
  RigExitEvent exit(nullptr);
  // No enter event went before this one; the exit alone is enough to deactivate the point and arm
  // its timer.
  Tell(point, exit);
  EXPECT_STREQ(point->GetStateName(), "Inactive");
  EXPECT_EQ(point->GetRig(), nullptr);
  EXPECT_TRUE(point->IsWaitingForPlay());
  ASSERT_TRUE(point->GetTimer().IsArmed());
  EXPECT_FLOAT_EQ(point->GetTimer().GetTimeLeft(), 2.0f * 59.94f);
  // Of the 119.88 ticks 0.88 are left after this step, so the rig must still be missing; the next
  // single tick runs the timer out.
  ESM::Timer::UpdateTimers(119.0f);
  EXPECT_EQ(point->GetRig(), nullptr);
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_STREQ(point->GetStateName(), "Active");
  ASSERT_NE(point->GetRig(), nullptr);
  CVector3 position;
  point->GetRig()->GetPosition(position);
  EXPECT_FLOAT_EQ(position.x, 12.0f);
  EXPECT_FLOAT_EQ(position.y, 14.0f);
}

TEST_F(ICSPoints, AnEmptyGroupFilterMatchesEverybodyAndAListOnlyItsGroups) {
  LoadPoints(kBench, {"Open ICSPoint 12 14 0 0 0x7369CABC=text:Bench",
                      "Closed ICSPoint 20 14 0 0 0x7369CABC=text:Bench 0x78685A2B=list:3,9"});
  FixedFlexPropList groups{4};
  EXPECT_TRUE(Ics("Open")->DoesGroupMatch(groups));
  EXPECT_TRUE(Ics("Open")->DoesGroupMatch(FlexPropList{}));
  // The filter of Closed is 3,9. The groups asked about include neither until 9 is added, and then
  // that one shared group is enough, although 3 is still absent.
  EXPECT_FALSE(Ics("Closed")->DoesGroupMatch(groups));
  groups.Add(9);
  EXPECT_TRUE(Ics("Closed")->DoesGroupMatch(groups));
}

TEST_F(ICSPoints, AReactionWithoutASoundStillSendsItsMessagesToItsGroups) {
  LoadPoints(kBench, {"Scene ICSPoint 12 14 0 0 0x7369CABC=text:Bench 0x3543808E=int:1 "
                      "0x70EF3FAA=list:0x1111,0x2222 0x655E70BD=list:7 "
                      "0xF2BE3C91=list:0x3333 0x219931C1=list:7,8 0x54244391=int:0x55"});
  // The first listener is in group 7, which both reactions address; the second is in group 12,
  // which neither does, so its list must stay empty.
  GroupListener seven({7}), other({12});
  EventReceivers::Add(seven);
  EventReceivers::Add(other);
  // The count of sent sounds is static and may already be above zero from earlier work, so the
  // test compares it with its value before the reactions.
  const int soundsBefore = SoundAliasEvent::GetNumSent();
  Fire("Scene", ICSPoint::kRigEventMessages[0]);
  EXPECT_EQ(seven.events, (std::vector<uint32_t>{0x1111, 0x2222}));
  // Entering with no soldier: the sound alias has nobody to play on, the messages go.
  RigEnterEvent enter(nullptr);
  Tell(Ics("Scene"), enter);
  // The listener's list is never cleared, so the expected value holds the messages of both
  // reactions in the order sent. Group 8 is also addressed, but 0x3333 still arrives once because
  // this listener is in group 7 alone.
  EXPECT_EQ(seven.events, (std::vector<uint32_t>{0x1111, 0x2222, 0x3333}));
  EXPECT_TRUE(other.events.empty());
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), soundsBefore);
  // The listeners are local objects, so they have to leave the receiver list before the test's
  // scope ends.
  EventReceivers::Remove(seven);
  EventReceivers::Remove(other);
}

TEST_F(ICSPoints, ACheckpointTakenWhileActiveWithTimeLeftRecreatesTheRigAndReArmsTheTimer) {
  LoadPoints(kBench, {"Scene ICSPoint 12 14 0 0 0x7369CABC=text:Bench 0x3543808E=int:1 0x9BDB212C=float:2",
                      "Other ICSPoint 20 14 0 0 0x7369CABC=text:Bench"});
  ICSPoint* point = Ics("Scene");
  // Active with 1.5 ticks left on the timer.
  const_cast<ESM::Timer&>(point->GetTimer()).Reset(1.5f, ScriptMessage::kActivate, point);
  // The checkpoint holds Scene active with an armed timer and Other inactive. The steps below push
  // each point into the opposite condition, so that the restore has something to undo in both
  // directions.
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  ASSERT_TRUE(CheckpointMgr::GetSingleton()->IsCheckpointValid());

  // The level restarts: the script objects are made afresh and started.
  PlacedTriggers::CreateScriptObjects();
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  // The pointer taken before the restart belongs to the former set of script objects, so the point
  // is looked up again by name.
  point = Ics("Scene");
  // A disabled point ignores activation messages, so finding it active later shows that the
  // restore set the state itself.
  Fire("Scene", ScriptMessage::kDisable);
  ASSERT_STREQ(point->GetStateName(), "Disabled");
  ASSERT_EQ(point->GetRig(), nullptr);
  // Other gets a rig here which the restore must take away again, because it was saved inactive.
  Fire("Other", ScriptMessage::kActivate);

  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_STREQ(point->GetStateName(), "Active");
  EXPECT_NE(point->GetRig(), nullptr);
  ASSERT_TRUE(point->GetTimer().IsArmed());
  // The time left is the saved 1.5 ticks, not the full delay of 119.88 that a fresh exit would
  // arm.
  EXPECT_FLOAT_EQ(point->GetTimer().GetTimeLeft(), 1.5f);
  EXPECT_STREQ(Ics("Other")->GetStateName(), "Inactive");  // saved inactive
  EXPECT_EQ(Ics("Other")->GetRig(), nullptr);
}

TEST_F(ICSPoints, RestoreHandlerIdsAreTheClassNamesCrcs) {
  // The handler ids are constants, so each is checked against the CRC computed from the class
  // name; a changed name or a mistyped constant shows up here.
  EXPECT_EQ(ICSPoint::kRestoreHandlerId, ZQ::CRC32::CalcString("ICSPoint"));
  EXPECT_EQ(AI::RuntimeRig::MMGPoint::kRestoreHandlerId, ZQ::CRC32::CalcString("MMGPoint"));
  EXPECT_EQ(CinematicTools::PlayerICSPoint::kRestoreHandlerId, ZQ::CRC32::CalcString("PlayerICSPoint"));
  EXPECT_EQ(ICSPoint::kClassId, ZQ::CRC32::CalcString("ICSPoint"));
  // Registered at start-up: registering the same handler again is accepted.
  EXPECT_TRUE(CheckpointMgr::RegisterRestoreHandler(ICSPoint::kRestoreHandlerId, &ICSPoint::FindByTriggerIndex));
  // An id already taken accepts just the function it was registered with: a different one under
  // the same id is refused.
  EXPECT_FALSE(CheckpointMgr::RegisterRestoreHandler(ICSPoint::kRestoreHandlerId,
                                                     &AI::RuntimeRig::MMGPoint::FindByTriggerIndex));
}

}  // namespace
