// Weighing a tactics list: the first tactic that accepts is taken and those after it
// are not asked; a current tactic that may not be interrupted is weighed alone; a
// tactic that switches the agent's timers to its own and then declines leaves them as
// they were; below full AI detail the low-resolution test is asked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/agent/ITactic.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticsList.h"
#include "ai/agent/TimerController.h"
#include "core/NameCrc.h"

namespace tactics_evaluation_test {
namespace {

using Timers = AI::TimerController;

// A tactic that answers as told, logs each question and may switch the timers first.
class ScriptedTactic : public ITactic {
 public:
  ScriptedTactic(const char* name, bool accepts, bool interruptible, std::vector<std::string>& log,
                 Timers* switches = nullptr, int32_t timerId = 0)
      : ITactic(name), m_accepts(accepts), m_interruptible(interruptible), m_log(log), m_switches(switches),
        m_timerId(timerId) {}
  bool Eval(SoldierAI*) override {
    m_log.push_back(GetName());
    if (m_switches != nullptr) m_switches->TrackTimers(m_timerId, 3);
    return m_accepts;
  }
  bool EvalLowResolution(SoldierAI*) override {
    m_log.push_back(std::string("low ") + GetName());
    return m_accepts;
  }
  bool IsInterruptible(SoldierAI*) override { return m_interruptible; }

 private:
  bool m_accepts;
  bool m_interruptible;
  std::vector<std::string>& m_log;
  Timers* m_switches;
  int32_t m_timerId;
};

using Log = std::vector<std::string>;

TEST(TacticsEvaluation, TheNameGivesTheIdAndTheFirstTacticThatAcceptsIsTakenAlone) {
  Log log;
  ScriptedTactic cover("Tactic:Cover", false, true, log), fire("Tactic:Fire", true, true, log),
      hide("Tactic:Hide", true, true, log);
  EXPECT_EQ(cover.GetNameCrc(), NameCrc("Tactic:Cover"));
  TacticsList list;
  for (ITactic* tactic : {static_cast<ITactic*>(&cover), static_cast<ITactic*>(&fire), static_cast<ITactic*>(&hide)}) {
    list.AddTactic(tactic);
  }
  SoldierAI agent;
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, agent.GetAILOD() == 0, nullptr), &fire);
  EXPECT_EQ(log, (Log{"Tactic:Cover", "Tactic:Fire"})) << "the tactic after the first to accept is not asked";
  // Below full detail each is asked its low-resolution test.
  log.clear();
  agent.SetAILOD(1);
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, agent.GetAILOD() == 0, nullptr), &fire);
  EXPECT_EQ(log, (Log{"low Tactic:Cover", "low Tactic:Fire"}));
}

TEST(TacticsEvaluation, ACurrentTacticThatMayNotBeInterruptedIsWeighedAlone) {
  struct Case {
    bool interruptible;
    bool currentAccepts;
    const char* chosen;  // null: none
    Log asked;
  };
  const Case cases[] = {
      {false, false, nullptr, {"Tactic:Current"}},
      {false, true, "Tactic:Current", {"Tactic:Current"}},
      {true, false, "Tactic:Other", {"Tactic:Other"}},
  };
  for (const Case& c : cases) {
    Log log;
    ScriptedTactic current("Tactic:Current", c.currentAccepts, c.interruptible, log);
    ScriptedTactic other("Tactic:Other", true, true, log);
    TacticsList list;
    list.AddTactic(&other);
    list.AddTactic(&current);
    SoldierAI agent;
    ITactic* chosen = list.EvaluateTactics(&current, &agent, agent.GetAILOD() == 0, nullptr);
    EXPECT_STREQ(chosen != nullptr ? chosen->GetName() : nullptr, c.chosen) << c.interruptible << c.currentAccepts;
    EXPECT_EQ(log, c.asked);
  }
}

TEST(TacticsEvaluation, ADecliningTacticThatSwitchedTheTimersLeavesThemAsTheyWere) {
  Log log;
  Timers timers;
  timers.TrackTimers(5, 2);
  timers.UpdateTimers(60.0f);
  timers.ResetTimer(0);
  timers.UpdateTimers(90.0f);
  const float first = timers.GetTimer(0), second = timers.GetTimer(1);
  ASSERT_NE(first, second);
  ScriptedTactic grabber("Tactic:Grabber", false, true, log, &timers, 9);
  ScriptedTactic keeper("Tactic:Keeper", false, true, log, &timers, 5);  // tracks the running id
  ScriptedTactic taker("Tactic:Taker", true, true, log, &timers, 7);
  TacticsList list;
  list.AddTactic(&grabber);
  list.AddTactic(&keeper);
  SoldierAI agent;
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, agent.GetAILOD() == 0, &timers), nullptr);
  EXPECT_EQ(timers.GetTacticId(), 5);
  EXPECT_EQ(timers.GetNumTimers(), 2u);
  EXPECT_EQ(timers.GetTimer(0), first);
  EXPECT_EQ(timers.GetTimer(1), second);
  // A tactic that accepts keeps the timers it switched to.
  list.AddTactic(&taker);
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, agent.GetAILOD() == 0, &timers), &taker);
  EXPECT_EQ(timers.GetTacticId(), 7);
  EXPECT_EQ(timers.GetNumTimers(), 3u);
  EXPECT_EQ(timers.GetTimer(0), 0.0f);
}

}  // namespace
}  // namespace tactics_evaluation_test
