// The level's counter: increments and decrements announced to its own groups, the
// reached messages when the count equals the target exactly, deaf for good unless it
// repeats, "Reset" in either state, and its count and target kept through a checkpoint.

#include "script/triggers/Counter.h"

#include "tests/script/LogicTriggerFixture.h"

namespace logic_trigger_test {
namespace {

constexpr uint32_t kReached = 0xD00D;
constexpr uint32_t kUp = ScriptMessage::kCounterIncrement;
constexpr uint32_t kDown = ScriptMessage::kCounterDecrement;

// A counter announcing to the others' group and sending kReached to the watchers.
std::string CounterLine(const std::string& fields) {
  return "Tally Counter Group=list:0x0E7E 0x8C0360FB=list:0xD00D 0xE3EB9CCD=list:0x7A7C " + fields;
}

class CounterTest : public LogicTriggerTest {
 protected:
  static Counter* Tally() { return Counter::Of(Object(0)); }
  static void Send(const std::vector<uint32_t>& messages) {
    for (uint32_t message : messages) Message(message, 0);
  }
};

TEST_F(CounterTest, TheReachedMessagesGoOutWhenTheCountEqualsTheTargetExactly) {
  const struct {
    const char* fields;
    std::vector<uint32_t> messages;
    size_t reached;
    const char* state;
    int32_t count;
  } cases[] = {
      // An absent target is 0: one up and one down reach it.
      {"0x3543808E=int:1", {kUp, kDown}, 1, "Deaf", 0},
      {"0x3543808E=int:1 0x52B9821B=int:3", {kUp, kUp, kUp, kUp}, 1, "Deaf", 0},
      {"0x3543808E=int:1 0x52B9821B=int:2 0xAFFBB6F6=int:1", {kUp, kUp, kUp, kUp, kUp}, 2, "Enabled", 1},
      {"0x3543808E=int:1 0x52B9821B=int:-2", {kDown, kDown}, 1, "Deaf", 0},
      {"0x3543808E=int:1 0x52B9821B=int:5", {kDown, kDown, kDown}, 0, "Enabled", -3},
      // Disabled ignores increments.
      {"0x52B9821B=int:1", {kUp, kUp}, 0, "Disabled", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    listener_.heard.clear();
    Place({CounterLine(c.fields)});
    ASSERT_NE(Tally(), nullptr);
    Send(c.messages);
    EXPECT_EQ(listener_.Count(kReached), c.reached);
    EXPECT_EQ(State(0), c.state);
    EXPECT_EQ(Tally()->GetCount(), c.count);
  }
}

TEST_F(CounterTest, ItAnnouncesItsTargetAtCreationAndEachChangeBeforeTheReachedMessages) {
  Place({CounterLine("0x3543808E=int:1 0x52B9821B=int:2")});
  ASSERT_EQ(listener_.heard, (std::vector<uint32_t>{ScriptMessage::kCounterTarget}));
  EXPECT_EQ(listener_.data_[0], 2);
  Send({kUp, kDown, kUp, kUp});
  EXPECT_EQ(listener_.heard,
            (std::vector<uint32_t>{ScriptMessage::kCounterTarget, ScriptMessage::kCounterIncremented,
                                   ScriptMessage::kCounterDecremented, ScriptMessage::kCounterIncremented,
                                   ScriptMessage::kCounterIncremented, kReached}));
  // Deaf hears nothing more, not even the target request.
  Send({ScriptMessage::kCounterTargetRequest, kUp});
  EXPECT_EQ(listener_.heard.size(), 6u);
}

TEST_F(CounterTest, ResetIsHonouredEnabledOrDisabledAndSendsNothing) {
  Place({CounterLine("0x3543808E=int:1 0x52B9821B=int:9")});
  Send({kUp, kUp, ScriptMessage::kDisable});
  const size_t heard = listener_.heard.size();
  Send({ScriptMessage::kReset});
  EXPECT_EQ(Tally()->GetCount(), 0);
  Send({ScriptMessage::kEnable, kUp, ScriptMessage::kReset});
  EXPECT_EQ(Tally()->GetCount(), 0);
  EXPECT_EQ(listener_.heard.size(), heard + 1);  // the increment's announcement alone
}

TEST_F(CounterTest, ACheckpointBringsBackStateCountAndTargetAndADeafCounterStaysDeaf) {
  Place({CounterLine("0x3543808E=int:1 0x52B9821B=int:4")});
  Send({kUp, kUp});
  Checkpoints().StoreCheckpoint();
  Send({kUp, ScriptMessage::kDisable});
  MakeScriptObjects();  // made afresh, as a restart makes them
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Enabled");
  EXPECT_EQ(Tally()->GetCount(), 2);
  EXPECT_EQ(Tally()->GetTarget(), 4);
  Send({kUp, kUp});
  EXPECT_EQ(listener_.Count(kReached), 1u);
  EXPECT_EQ(State(0), "Deaf");
  Checkpoints().StoreCheckpoint();
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Deaf");
  Send({kUp, kDown, kUp, kUp, kUp, kUp});
  EXPECT_EQ(listener_.Count(kReached), 1u);
}

}  // namespace
}  // namespace logic_trigger_test
