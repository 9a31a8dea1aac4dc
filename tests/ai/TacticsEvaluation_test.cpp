// Weighing a tactics list: the first tactic that accepts is taken and those after it
// are not asked; a current tactic that may not be interrupted is weighed alone; a
// tactic that switches the agent's timers to its own and then declines leaves them as
// they were; below full AI detail the low-resolution test is asked.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ai/ITactic.h"
#include "ai/ITacticTimers.h"
#include "ai/SoldierAI.h"
#include "ai/TacticsList.h"
#include "core/NameCrc.h"

namespace tactics_evaluation_test {
namespace {

// Timers as the agent's timer controller keeps them: six, a count and the id of the
// tactic that tracks them; tracking with a new id zeroes the timers in use.
class Timers : public ITacticTimers {
 public:
  int32_t GetTacticId() const override { return id; }
  void SaveSnapshot() override {
    savedTimers = timers;
    savedCount = count;
    savedId = id;
  }
  void RestoreSnapshot() override {
    timers = savedTimers;
    count = savedCount;
    id = savedId;
  }
  void TrackTimers(int32_t newId, int newCount) {
    if (newId == id) return;
    id = newId;
    count = newCount;
    for (int i = 0; i < newCount; ++i) timers[i] = 0.0f;
  }
  std::array<float, 6> timers{};
  int count = 0;
  int32_t id = 0;
  std::array<float, 6> savedTimers{};
  int savedCount = 0;
  int32_t savedId = 0;
};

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
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, nullptr), &fire);
  EXPECT_EQ(log, (Log{"Tactic:Cover", "Tactic:Fire"})) << "the tactic after the first to accept is not asked";
  // Below full detail each is asked its low-resolution test.
  log.clear();
  agent.SetAILOD(1);
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, nullptr), &fire);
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
    ITactic* chosen = list.EvaluateTactics(&current, &agent, nullptr);
    EXPECT_STREQ(chosen != nullptr ? chosen->GetName() : nullptr, c.chosen) << c.interruptible << c.currentAccepts;
    EXPECT_EQ(log, c.asked);
  }
}

TEST(TacticsEvaluation, ADecliningTacticThatSwitchedTheTimersLeavesThemAsTheyWere) {
  Log log;
  Timers timers;
  timers.TrackTimers(5, 2);
  timers.timers = {1.5f, 2.5f, 0, 0, 0, 0};
  ScriptedTactic grabber("Tactic:Grabber", false, true, log, &timers, 9);
  ScriptedTactic keeper("Tactic:Keeper", false, true, log, &timers, 5);  // tracks the running id
  ScriptedTactic taker("Tactic:Taker", true, true, log, &timers, 7);
  TacticsList list;
  list.AddTactic(&grabber);
  list.AddTactic(&keeper);
  SoldierAI agent;
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, &timers), nullptr);
  EXPECT_EQ(timers.id, 5);
  EXPECT_EQ(timers.count, 2);
  EXPECT_EQ(timers.timers[0], 1.5f);
  EXPECT_EQ(timers.timers[1], 2.5f);
  // A tactic that accepts keeps the timers it switched to.
  list.AddTactic(&taker);
  EXPECT_EQ(list.EvaluateTactics(nullptr, &agent, &timers), &taker);
  EXPECT_EQ(timers.id, 7);
  EXPECT_EQ(timers.count, 3);
  EXPECT_EQ(timers.timers[0], 0.0f);
}

}  // namespace
}  // namespace tactics_evaluation_test
