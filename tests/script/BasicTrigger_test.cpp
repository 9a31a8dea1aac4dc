// The basic trigger placed in a level: a tracked player or NPC walking through its
// volume sends the messages of its lists to its groups; it fires every time or once,
// is switched by "Enable" and "Disable" and shut off for good, ignores objects of other
// groups when asked to, and keeps its state and the player's presence through a
// checkpoint.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/SCoreGameSettings.h"
#include "scene/SceneNode.h"
#include "script/triggers/BasicTrigger.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ProximityTracker.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace basic_trigger_test {


constexpr uint32_t kDoors = 0x1D00;  // the group the trigger's messages go to
constexpr uint32_t kOpen = 0x0BE1;
constexpr uint32_t kClose = 0xC105;
constexpr uint32_t kAlarm = 0xA1A7;

SCoreGameSettings g_core;

// A receiver of the doors' group that logs each message a trigger sends with the state
// the trigger is in when it arrives, the message's other object and its data.
class Doors : public IEventReceiver {
 public:
  struct Heard {
    uint32_t message;
    std::string senderState;
    BSObject* other;
    void* data;
  };
  bool HandleEventOrMessage(IEvent& event) override {
    const BSMessageEvent* message = event.AsBSMessageEvent();
    if (message == nullptr || message->GetSender() == nullptr) return false;
    BasicTrigger* sender = BasicTrigger::Of(message->GetSender());
    heard.push_back({event.GetUID(), sender != nullptr ? sender->GetStateName() : "", message->GetOther(),
                     message->GetPayload()});
    return true;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return kDoors; }
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> ids;
    for (const Heard& h : heard) ids.push_back(h.message);
    return ids;
  }
  std::vector<Heard> heard;
};

class BasicTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    BasicTrigger::InitClass();
    EventReceivers::Add(doors_);
  }
  void TearDown() override {
    EventReceivers::Remove(doors_);
    ResetProximityManagement();
    PlacedTriggers::Shutdown();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }

  // A basic trigger at the origin, a sphere of radius 2, sending to the doors' group;
  // `fields` adds FIELD=KIND:VALUE words.
  void Place(const std::string& fields) { PlaceAll({"Gate " + fields}); }
  void PlaceAll(const std::vector<std::string>& lines) {
    objects_.Unload();
    for (const std::string& line : lines) {
      std::vector<std::string> words;
      std::string word;
      for (std::istringstream in(line); in >> word;) words.push_back(word);
      std::vector<std::string> rest = {"0", "0", "0", "0", "VolumeShape=int:0", "VolumeRadius=float:2",
                                       "Group=list:0x1D00"};
      rest.insert(rest.end(), words.begin() + 1, words.end());
      objects_.Add(words[0], "BasicTrigger", rest);
    }
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
  }
  static BasicTrigger* Gate() { return BasicTrigger::Of(GetTrigger(0) != nullptr ? GetTrigger(0)->GetBSObject() : nullptr); }
  static std::string State() { return Gate() != nullptr ? Gate()->GetStateName() : "none"; }
  static void Fire(uint32_t event, BSObject* sender = nullptr) {
    BSObjectTriggerEvent(GetTrigger(0)->GetBSObject(), static_cast<int>(event), nullptr, sender);
  }
  static void Message(uint32_t message) { BSSendMessageToGroup(kDoors, message, nullptr, nullptr, nullptr, nullptr); }

  // The player's node walks to x, the proximity step tests it.
  void WalkTo(float x) {
    player_.SetPosition(CVector3(x, 0.0f, 0.0f));
    UpdateProximityTriggerStatus();
  }
  void TrackPlayer() {
    player_.SetPosition(CVector3(-10.0f, 0.0f, 0.0f));
    tracker_.Set(&player_, ProximityTracker::kPlayer);
    RegisterProximityTracker(&tracker_);
  }

  Doors doors_;
  SceneNode player_;
  ProximityTracker tracker_;
  SCoreGameSettings* savedCore_ = nullptr;
  testsupport::PlacedObjectsData objects_;
};

TEST_F(BasicTriggerTest, ThePlayerWalkingThroughSendsTheEnterAndExitListsToTheGroupsEveryTime) {
  Place("0x3543808E=int:1 OnPlayerEnter=list:0x0BE1 OnPlayerExit=list:0xC105");
  ASSERT_NE(Gate(), nullptr);
  EXPECT_EQ(State(), "ActiveState");
  TrackPlayer();
  for (float x : {-10.0f, -1.0f, 5.0f, 0.5f, 8.0f}) WalkTo(x);
  EXPECT_EQ(doors_.Messages(), (std::vector<uint32_t>{kOpen, kClose, kOpen, kClose}));
  // The messages are sent after the trigger has gone on through SentMessages; the
  // tracked node has no script object, so no other object is named; the data is what
  // the proximity step gave.
  for (const Doors::Heard& heard : doors_.heard) {
    EXPECT_EQ(heard.senderState, "ActiveState");
    EXPECT_EQ(heard.other, nullptr);
    EXPECT_NE(heard.data, nullptr);
  }
  EXPECT_FALSE(Gate()->IsPlayerInside());
}

TEST_F(BasicTriggerTest, AOneShotTriggerFiresOnceAndIsAlreadyFinalWhenItsMessagesArrive) {
  Place("0x3543808E=int:1 0x6672B460=int:1 OnPlayerEnter=list:0x0BE1,0xA1A7 OnPlayerExit=list:0xC105");
  TrackPlayer();
  for (float x : {0.0f, 8.0f, 0.0f}) WalkTo(x);
  ASSERT_EQ(doors_.Messages(), (std::vector<uint32_t>{kOpen, kAlarm}));
  EXPECT_EQ(doors_.heard[0].senderState, "PermanentlyDeactivatedState");
  Message(ScriptMessage::kEnable);
  Fire(ScriptEvent::kPlayerEnter);
  EXPECT_EQ(doors_.heard.size(), 2u);
  EXPECT_EQ(State(), "PermanentlyDeactivatedState");
}

TEST_F(BasicTriggerTest, EnablingWithThePlayerInsideSendsTheEnterListOnceAndStaysActiveEvenOneShot) {
  Place("0x6672B460=int:1 OnPlayerEnter=list:0x0BE1");
  EXPECT_EQ(State(), "InactiveState");
  Fire(ScriptEvent::kPlayerEnter);
  EXPECT_TRUE(Gate()->IsPlayerInside());
  EXPECT_TRUE(doors_.heard.empty());
  Message(ScriptMessage::kDisable);  // ignored while inactive
  EXPECT_EQ(State(), "InactiveState");
  Message(ScriptMessage::kEnable);
  EXPECT_EQ(doors_.Messages(), (std::vector<uint32_t>{kOpen}));
  EXPECT_EQ(State(), "ActiveState");
  Message(ScriptMessage::kEnable);  // ignored while active
  EXPECT_EQ(doors_.heard.size(), 1u);
}

TEST_F(BasicTriggerTest, EmptyPlayerListsStillTrackThePlayerAndEnablingThenOnlyEnables) {
  Place("0x3543808E=int:1 0x300737B0=list:0xA1A7");
  Fire(ScriptEvent::kPlayerEnter);
  EXPECT_TRUE(Gate()->IsPlayerInside());
  EXPECT_EQ(State(), "ActiveState");
  Message(ScriptMessage::kDisable);
  EXPECT_EQ(State(), "InactiveState");
  Message(ScriptMessage::kEnable);
  EXPECT_EQ(State(), "ActiveState");
  EXPECT_TRUE(doors_.heard.empty());
  Fire(ScriptEvent::kNpcEnter);
  EXPECT_EQ(doors_.Messages(), (std::vector<uint32_t>{kAlarm}));
  EXPECT_TRUE(Gate()->IsPlayerInside());  // an NPC leaves the player's flag alone
  Message(ScriptMessage::kDisablePermanently);
  Fire(ScriptEvent::kNpcEnter);
  Message(ScriptMessage::kEnable);
  EXPECT_EQ(doors_.heard.size(), 1u);
  EXPECT_EQ(State(), "PermanentlyDeactivatedState");
}

TEST_F(BasicTriggerTest, ASameGroupTriggerIgnoresSendersOfOtherGroupsButNotAnonymousOnes) {
  PlaceAll({"Gate 0x3543808E=int:1 0xD6942629=int:1 0x300737B0=list:0xA1A7",
            "Stranger Group=list:0x5555", "Friend Group=list:0x1D00"});
  BSObject* stranger = GetTrigger(1)->GetBSObject();
  BSObject* friendly = GetTrigger(2)->GetBSObject();
  ASSERT_NE(stranger, nullptr);
  Fire(ScriptEvent::kNpcEnter, stranger);
  EXPECT_TRUE(doors_.heard.empty());
  Fire(ScriptEvent::kNpcEnter, friendly);
  Fire(ScriptEvent::kNpcEnter, nullptr);
  ASSERT_EQ(doors_.Messages(), (std::vector<uint32_t>{kAlarm, kAlarm}));
  EXPECT_EQ(doors_.heard[0].other, friendly);
}

TEST_F(BasicTriggerTest, ACheckpointBringsBackTheStateAndThePlayerWithoutSendingAnything) {
  Place("0x3543808E=int:1 0x6672B460=int:1 OnPlayerEnter=list:0x0BE1");
  Message(ScriptMessage::kDisable);
  Fire(ScriptEvent::kPlayerEnter);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  Message(ScriptMessage::kEnable);  // fires, stays active
  Fire(ScriptEvent::kPlayerLeave);
  Message(ScriptMessage::kDisablePermanently);
  ASSERT_EQ(doors_.heard.size(), 1u);
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(), "InactiveState");
  EXPECT_TRUE(Gate()->IsPlayerInside());
  EXPECT_EQ(doors_.heard.size(), 1u);
  // A checkpoint taken after a one-shot firing keeps the trigger deactivated.
  Message(ScriptMessage::kDisablePermanently);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  PlacedTriggers::CreateScriptObjects();  // made afresh, as a restart makes them
  EXPECT_EQ(State(), "ActiveState");
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(), "PermanentlyDeactivatedState");
}

}  // namespace basic_trigger_test
