// The checkpoint trigger: the player's entry (or "Activate") while enabled sends its
// activation messages, disables it and stores a checkpoint that already holds it
// fired; after a restore a trigger that had fired sends its restore messages once
// every object has its state back, and one that never fired sends nothing.

#include "script/triggers/CheckpointTrigger.h"
#include "script/triggers/Counter.h"

#include "tests/script/LogicTriggerFixture.h"

namespace logic_trigger_test {
namespace {

constexpr uint32_t kSaved = 0x5A7E;
constexpr uint32_t kRebuild = 0x4EB1;

// Fires: kSaved to the watchers; restores: kRebuild to the watchers.
std::string CheckpointLine(const std::string& name, const std::string& fields) {
  return name + " CheckpointTrigger 0xA8DF5D18=list:0x5A7E 0x284ADDC3=list:0x7A7C 0x188E81B1=list:0x4EB1 "
                "0xD8EAF4CD=list:0x7A7C " + fields;
}

using CheckpointTriggerTest = LogicTriggerTest;

TEST_F(CheckpointTriggerTest, FiringSendsDisablesAndStoresACheckpointThatHoldsItFired) {
  const struct {
    const char* fields;
    uint32_t event;
    bool fires;
  } cases[] = {
      {"0xB48929F3=int:1", ScriptEvent::kPlayerEnter, true},
      {"0xB48929F3=int:1", ScriptMessage::kActivate, true},
      {"", ScriptEvent::kPlayerEnter, false},  // starts disabled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fields << " " << c.event);
    listener_.heard.clear();
    Checkpoints().ForgetCheckpointForTests();
    Place({CheckpointLine("Gate", c.fields)});
    Fire(0, c.event);
    EXPECT_EQ(listener_.Count(kSaved), c.fires ? 1u : 0u);
    EXPECT_EQ(Checkpoints().HasCheckpoint(), c.fires);
    EXPECT_EQ(State(0), "Disabled");
    EXPECT_EQ(CheckpointTrigger::Of(Object(0))->IsActivated(), c.fires);
  }
}

TEST_F(CheckpointTriggerTest, ARestoreSendsTheRestoreMessagesOfTriggersThatFiredAfterEveryObjectIsBack) {
  Place({CheckpointLine("First", "0xB48929F3=int:1"), CheckpointLine("Second", "0xB48929F3=int:1"),
         "Tally Counter 0x3543808E=int:1 0x52B9821B=int:9"});
  Message(ScriptMessage::kCounterIncrement, 0);
  Fire(0, ScriptEvent::kPlayerEnter);  // stores with the count at 1
  Message(ScriptMessage::kEnable, 0);  // armed again, both of them
  Message(ScriptMessage::kCounterIncrement, 0);
  MakeScriptObjects();
  // The counter's count is back before the restore message goes out.
  struct CountAtRebuild : IEventReceiver {
    bool HandleEventOrMessage(IEvent& event) override {
      if (event.GetUID() == kRebuild) counts.push_back(Counter::Of(GetTrigger(2)->GetBSObject())->GetCount());
      return true;
    }
    int GetNumBroadcastGroups() const override { return 1; }
    uint32_t GetBroadcastGroup(int) const override { return kWatchers; }
    std::vector<int32_t> counts;
  } watcher;
  EventReceivers::Add(watcher);
  listener_.heard.clear();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EventReceivers::Remove(watcher);
  EXPECT_EQ(listener_.heard, (std::vector<uint32_t>{kRebuild}));  // the second never fired
  EXPECT_EQ(watcher.counts, (std::vector<int32_t>{1}));
  EXPECT_EQ(State(0), "Disabled");
  EXPECT_EQ(State(1), "Enabled");
}

TEST_F(CheckpointTriggerTest, EnableAndDisableSwitchItAndThePermanentDisableEndsIt) {
  Place({CheckpointLine("Gate", "")});
  Message(ScriptMessage::kEnable, 0);
  EXPECT_EQ(State(0), "Enabled");  // no player inside: nothing fires
  Message(ScriptMessage::kDisable, 0);
  Fire(0, ScriptMessage::kActivate);
  EXPECT_EQ(listener_.Count(kSaved), 0u);
  Message(ScriptMessage::kDisablePermanently, 0);
  Message(ScriptMessage::kEnable, 0);
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(State(0), "Complete");
  EXPECT_FALSE(Checkpoints().HasCheckpoint());
}

}  // namespace
}  // namespace logic_trigger_test
