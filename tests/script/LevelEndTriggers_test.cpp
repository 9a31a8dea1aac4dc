// The triggers that end a level: the end-of-level trigger, armed at once or by
// "Activate", finishes the level on the player's entry or "EndLevel" with its record's
// success, and on a campaign level starts the transition (blur, HUD off); the
// level-switch trigger asks for its record's level on each entry until it is disabled
// for good by a message to everybody.

#include "effects/CScreenFilters.h"
#include "game/Services.h"
#include "script/triggers/EndLevelTrigger.h"
#include "script/triggers/SwitchLevelTrigger.h"

#include "tests/script/LogicTriggerFixture.h"

namespace logic_trigger_test {
namespace {

constexpr uint32_t kCampaignLevel = 0x2A2A;

// What the game flow was asked.
struct FlowLog {
  int finished = 0;
  std::vector<uint32_t> levelChanges;
  std::vector<bool> hudDrawn;
  uint32_t currentLevel = kCampaignLevel;
};
FlowLog g_flow;

class LevelEndTriggersTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    saved_ = kestrel::game::g_services;
    g_flow = {};
    auto& services = kestrel::game::g_services;
    services.finishLevel = [](bool finished, bool) { g_flow.finished += finished ? 1 : 0; };
    services.currentLevel = [](kestrel::game::CurrentLevelInfo* info) {
      info->id = g_flow.currentLevel;
      return true;
    };
    services.requestLevelChange = [](uint32_t level) {
      g_flow.levelChanges.push_back(level);
      return level != 0;
    };
    services.hudSetDrawEnabled = [](bool drawn) { g_flow.hudDrawn.push_back(drawn); };
    EndLevelTrigger::ClearEndOfLevelFlag();
  }
  void TearDown() override {
    EndLevelTrigger::ClearEndOfLevelFlag();
    kestrel::game::g_services = saved_;
    LogicTriggerTest::TearDown();
  }
  kestrel::game::Services saved_;
};

TEST_F(LevelEndTriggersTest, TheEndOfLevelTriggerEndsTheLevelOnceArmed) {
  const struct {
    const char* fields;
    std::vector<uint32_t> events;  // fired at the trigger
    bool ends;
    const char* state;
  } cases[] = {
      {"", {ScriptEvent::kPlayerEnter}, true, "EndLevel"},
      {"", {ScriptMessage::kActivate, ScriptMessage::kEndLevel}, true, "EndLevel"},
      {"0x45569AED=int:1", {ScriptEvent::kPlayerEnter, ScriptMessage::kEndLevel}, false, "Inactive"},
      {"0x45569AED=int:1", {ScriptMessage::kActivate, ScriptEvent::kPlayerEnter}, true, "EndLevel"},
      {"0x45569AED=int:1", {ScriptEvent::kArm, ScriptMessage::kEndLevel}, true, "EndLevel"},
      {"", {ScriptMessage::kDisablePermanently, ScriptEvent::kPlayerEnter}, false, "Complete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    g_flow.finished = 0;
    Place({std::string("Exit EndLevelTrigger 0xBF0639C6=int:1 ") + c.fields});
    for (uint32_t event : c.events) Fire(0, event);
    EXPECT_EQ(g_flow.finished, c.ends ? 1 : 0);
    EXPECT_EQ(State(0), c.state);
  }
}

TEST_F(LevelEndTriggersTest, ACampaignLevelRunsTheTransitionTheShellLevelOnlyFinishes) {
  const struct {
    uint32_t level;
    bool success;
    bool transition;
  } cases[] = {{kCampaignLevel, true, true}, {kCampaignLevel, false, true}, {kestrel::game::kShellLevelCrc, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EndLevelTrigger::ClearEndOfLevelFlag();
    g_flow.currentLevel = c.level;
    g_flow.hudDrawn.clear();
    g_GameSettings.SetLevelCompleted(!c.success);
    Place({std::string("Exit EndLevelTrigger 0xBF0639C6=int:") + (c.success ? "1" : "0")});
    Fire(0, ScriptEvent::kPlayerEnter);
    EXPECT_EQ(g_GameSettings.IsLevelCompleted(), c.success);
    EXPECT_EQ(EndLevelTrigger::sm_bEndOfLevelTransition, c.transition);
    EXPECT_EQ(CEndOfLevelFilter::m_BlurLevel, c.transition ? 1.0f : 0.0f);
    EXPECT_EQ(g_flow.hudDrawn, c.transition ? std::vector<bool>{false} : std::vector<bool>{});
  }
  g_GameSettings.SetLevelCompleted(false);
}

TEST_F(LevelEndTriggersTest, TheLevelSwitchAsksOnEachEntryUntilDisabledForGoodByAMessageToEverybody) {
  Place({"Door SwitchLevelTrigger Group=list:0x7A7C 0xEA0C9A57=int:0x2B2B",
         "Nowhere SwitchLevelTrigger"});
  EXPECT_EQ(State(0), "ActiveState");
  Fire(0, ScriptEvent::kPlayerEnter);
  Fire(0, ScriptEvent::kPlayerEnter);
  Fire(1, ScriptEvent::kPlayerEnter);  // no level: refused with a message, the level plays on
  EXPECT_EQ(g_flow.levelChanges, (std::vector<uint32_t>{0x2B2B, 0x2B2B, 0}));
  Message(ScriptMessage::kDisablePermanently, kWatchers);  // a group's message does not reach it
  EXPECT_EQ(State(0), "ActiveState");
  Message(ScriptMessage::kDisablePermanently, 0);
  EXPECT_EQ(State(0), "InactiveState");
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(g_flow.levelChanges.size(), 3u);
}

}  // namespace
}  // namespace logic_trigger_test
