// The level's relay: once active, each listened-for message sends every message of the
// dispatch list to the dispatch groups; inactive, it hears only its arming, the level
// start (which arms a start-enabled one) and "Activate".

#include "script/triggers/Dispatcher.h"

#include "tests/script/LogicTriggerFixture.h"

namespace logic_trigger_test {
namespace {

constexpr uint32_t kGo = 0x6060;
constexpr uint32_t kOpenDoor = 0x0D00;
constexpr uint32_t kSound = 0x50DD;

using DispatcherTest = LogicTriggerTest;

TEST_F(DispatcherTest, EachListenedForMessageFansOutOnceActive) {
  const struct {
    const char* fields;
    std::vector<uint32_t> messages;  // to everybody, in order
    size_t doorsOpened;
    const char* state;
  } cases[] = {
      {"0xCA878B73=list:0x6060", {kGo, ScriptMessage::kActivate, kGo, kGo}, 2, "Active"},
      {"0x3543808E=int:1 0xCA878B73=list:0x6060", {kGo}, 1, "Active"},
      // Listed twice: the first transition is taken, once.
      {"0x3543808E=int:1 0xCA878B73=list:0x6060,0x6060", {kGo}, 1, "Active"},
      // "Activate" listened for: the built-in transition wins while inactive.
      {"0xCA878B73=list:Activate", {ScriptMessage::kActivate, ScriptMessage::kActivate}, 1, "Active"},
      // No listen list: it can be activated but never dispatches.
      {"0x3543808E=int:1", {kGo, ScriptMessage::kActivate}, 0, "Active"},
      {"0xCA878B73=list:0x6060", {kGo}, 0, "Inactive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    listener_.heard.clear();
    Place({std::string("Relay Dispatcher 0x697377CE=list:0x0D00,0x50DD 0x01EA1752=list:0x7A7C ") + c.fields});
    ASSERT_NE(Dispatcher::Of(Object(0)), nullptr);
    for (uint32_t message : c.messages) Message(message, 0);
    EXPECT_EQ(listener_.Count(kOpenDoor), c.doorsOpened);
    EXPECT_EQ(listener_.Count(kSound), c.doorsOpened);
    EXPECT_EQ(State(0), c.state);
  }
}

TEST_F(DispatcherTest, TheArmingEventActivatesAndARestartRebuildsItInactive) {
  Place({"Relay Dispatcher 0xCA878B73=list:0x6060 0x697377CE=list:0x0D00 0x01EA1752=list:0x7A7C"});
  Fire(0, ScriptEvent::kArm);
  EXPECT_EQ(State(0), "Active");
  MakeScriptObjects();
  EXPECT_EQ(State(0), "Inactive");
  Message(kGo, 0);
  EXPECT_EQ(listener_.Count(kOpenDoor), 0u);
}

}  // namespace
}  // namespace logic_trigger_test
