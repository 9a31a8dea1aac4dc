// The soldier agent's start, which fails without an archetype or tactics list and
// leaves the agent inert; its step: nothing at AI level of detail 2, a tactic chosen
// only once the queue has run dry; interrupts refused by a tactic that may not be
// interrupted, by dying and by a hit the first action plays itself; a grenade near the
// agent handing it to the grenade reaction.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/agent/AIActionList.h"
#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/ITactic.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "ai/agent/TacticsList.h"
#include "core/NameCrc.h"
#include "core/VOP.h"
#include "objects/EncounterManager.h"
#include "objects/HotSpotManager.h"
#include "objects/HotSpotPoint.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "tests/objects/FixedBox.h"
#include "tests/support/AgentRecords.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/TacticsListWriter.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace soldier_agent_test {
namespace {

// An action that adds its runs to a count, goes on for the runs it is given (forever
// for 0) and reports what it plays.
class CountedAction : public AIAction {
 public:
  // The count is taken by reference, so the object that owns it must outlive the action wherever
  // that is queued.
  CountedAction(int& runs, int lasts, bool handlesHits) : m_runs(runs), m_lasts(lasts), m_handlesHits(handlesHits) {}
  uint32_t GetType() const override { return ActionTypeCode("TEST"); }
  uint32_t GetProtocol() const override { return NameCrc("Protocol"); }
  uint32_t GetAnimPackage() const override { return NameCrc("Package"); }
  bool Run(float, SoldierAI*) override {
    // Two counts go up together: the shared one, which the tests read, totals the runs of all
    // actions of one tactic, while the action's own decides when it ends.
    ++m_runs;
    // True keeps the action in the queue. With 2 runs given, the first compares 1 with 2 and goes
    // on, the second compares 2 with 2 and ends. With 0 the count is already 1 at the first
    // comparison, so it never matches and the action stays.
    return ++m_ownRuns != m_lasts;
  }
  bool CanHandleHitReactions() const override { return m_handlesHits; }
  // Fixed at true so that an interrupt which goes through can be told from a refused one by the
  // agent's own ragdoll flag.
  bool LastPoseCanBeRagdolled() const override { return true; }

 private:
  int& m_runs;
  int m_ownRuns = 0;
  int m_lasts;
  bool m_handlesHits;
};

// A tactic that always accepts, counting its weighings and queueing a counted action.
class QueueingTactic : public ITactic {
 public:
  // By default the queued action never ends, so one step leaves exactly one action in the queue
  // for a test to interrupt.
  QueueingTactic(bool interruptible, int lasts = 0, bool handlesHits = false)
      : ITactic("Tactic:Queueing"), m_interruptible(interruptible), m_lasts(lasts), m_handlesHits(handlesHits) {}
  bool Eval(SoldierAI* agent) override {
    ++evaluations;
    // Each weighing queues a fresh action bound to this tactic's run count. The tactic must
    // therefore outlive the agent's queue, which is why the tests declare it before the agent.
    agent->Actions().AddAction(std::make_unique<CountedAction>(runs, m_lasts, m_handlesHits));
    return true;
  }
  bool IsInterruptible(SoldierAI*) override { return m_interruptible; }

  int evaluations = 0;
  int runs = 0;

 private:
  bool m_interruptible;
  int m_lasts;
  bool m_handlesHits;
};

class AgentNode : public SceneNode {};

// The encounter manager and the hot spot manager keep their state outside the fixture, so both are
// set up before a test and cleared after it, or grenades and notices would leak into the next one.
class SoldierAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    AI::EncounterManager::Reset();
    HotSpotManager::Instance()->InitClass();
    HotSpotManager::Instance()->Init();
  }
  void TearDown() override {
    testsupport::ForgetAgentRecords();
    HotSpotManager::Instance()->Shutdown();
    AI::EncounterManager::Reset();
  }
  // The agent bound to its node at the origin, on the Axis side, weighing the tactic.
  void Start(SoldierAI& agent, TacticsList& list, ITactic* tactic) {
    // The records must be there before Init, which fails without an archetype and a tactics list.
    // The test's own list is set after Init, so that the choice falls on the given tactic.
    testsupport::EnsureAgentRecords();
    agent.Init(&m_node, 0, 0);
    // Team 2 is the Axis side, and the grenade test expects the same number in the notice to the
    // encounter.
    agent.SetTeam(2);
    if (tactic != nullptr) list.AddTactic(tactic);
    agent.SetTactics(&list);
  }

  // A member of the fixture, so it outlives the agents, which are locals of the test bodies.
  AgentNode m_node;
};

TEST_F(SoldierAgent, AtDetailLevelTwoNothingRunsAndRaisingTheLevelResumesTheStep) {
  QueueingTactic tactic(true);
  TacticsList list;
  SoldierAI agent;
  Start(agent, list, &tactic);
  agent.SetAILOD(2);
  for (int frame = 0; frame < 3; ++frame) agent.Update(1.0f);
  EXPECT_EQ(tactic.evaluations, 0);
  EXPECT_EQ(tactic.runs, 0);
  EXPECT_EQ(agent.GetCurrentTactic(), nullptr);
  agent.SetAILOD(0);
  // A single step after the level is raised both weighs the tactic and runs the action it queued,
  // so both counts go straight from 0 to 1.
  agent.Update(1.0f);
  EXPECT_EQ(tactic.evaluations, 1);
  EXPECT_EQ(tactic.runs, 1);
  EXPECT_EQ(agent.GetCurrentTactic(), &tactic);
}

TEST_F(SoldierAgent, WithoutAnArchetypeOrATacticsListTheAgentFailsItsStartAndStaysInert) {
  struct Case {
    const char* what;
    const char* archetype;  // "" for none
    const char* tactics;
    bool starts;
  };
  const Case cases[] = {
      {"both records", "Rifleman", "Defend", true},
      {"no archetype record", "", "Defend", false},
      {"no tactics list record", "Rifleman", "", false},
      {"neither", "", "", false},
  };
  // Each case sets the record managers up again and forgets the records at its end, so a record
  // from an earlier case cannot let a later agent start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(AI::Archetype::CArchetypeManager::InitClass());
    TacticManager::InitClass();
    kestrel::tools::LevelStreamDescription description;
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    if (*c.archetype != 0) {
      ASSERT_TRUE(kestrel::tools::MakeArchetypeResource(c.archetype, {"health=100"}, resource, error)) << error;
      description.resources.push_back(resource);
    }
    if (*c.tactics != 0) {
      ASSERT_TRUE(kestrel::tools::MakeTacticsListResource(c.tactics, {}, resource, error)) << error;
      description.resources.push_back(resource);
    }
    // With neither record there is nothing to build, and no stream is parsed.
    if (!description.resources.empty()) testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    QueueingTactic tactic(true);
    {
      SoldierAI agent;
      testing::internal::CaptureStdout();
      EXPECT_EQ(agent.Init(&m_node, 0, 0), c.starts);
      const std::string said = testing::internal::GetCapturedStdout();
      EXPECT_EQ(agent.IsStarted(), c.starts);
      // A failed start has to say something on standard output and a good one has to stay silent.
      EXPECT_EQ(said.empty(), c.starts) << said;
      TacticsList list;
      list.AddTactic(&tactic);
      // The failed agent gets a usable list too, so that its zero runs come from the failed start
      // and not from having nothing to choose.
      agent.SetTactics(&list);
      agent.GetTimerController()->TrackTimers(1, 1);
      agent.Update(1.0f);
      EXPECT_EQ(tactic.runs, c.starts ? 1 : 0);
      EXPECT_EQ(agent.GetTimerController()->GetTimer(0) > 0.0f, c.starts);
      // The list is declared after the agent and dies before it, so the queue is emptied while
      // list and tactic are both still alive.
      agent.Actions().ClearActionList();
    }
    testsupport::ForgetAgentRecords();
  }
}

TEST_F(SoldierAgent, ATacticIsWeighedOnlyOnceTheQueueHasRunDry) {
  QueueingTactic tactic(true, 2);  // its action runs twice
  TacticsList list;
  SoldierAI agent;
  Start(agent, list, &tactic);
  // Step 1 weighs and runs, step 2 runs the action for the last time and empties the queue, and
  // step 3 finds it dry and weighs again. Steps 4 and 5 repeat this, giving 3 weighings and 5
  // runs.
  const int evaluationsAfter[] = {1, 1, 2, 2, 3};
  for (const int expected : evaluationsAfter) {
    agent.Update(1.0f);
    EXPECT_EQ(tactic.evaluations, expected) << "after run " << tactic.runs;
  }
  EXPECT_EQ(tactic.runs, 5);
}

TEST_F(SoldierAgent, InterruptsAreRefusedByAFixedTacticByDyingAndByAHitTheFirstActionPlays) {
  constexpr uint32_t kRequestOwner = NameCrc("Tactic:Owner");
  struct Case {
    const char* what;
    bool interruptible;
    uint32_t crc;
    bool dying;
    bool hit;
    bool actionHandlesHits;
    bool emptied;
  };
  const Case cases[] = {
      {"an interruptible tactic lets its queue go", true, 0, false, false, false, true},
      {"a tactic that may not be interrupted refuses", false, 0, false, false, false, false},
      {"unless the pending request's tactic asks", false, kRequestOwner, false, false, false, true},
      {"another tactic may not", false, NameCrc("Tactic:Other"), false, false, false, false},
      {"a dying agent refuses", true, 0, true, false, false, false},
      {"a hit one whose first action plays hit reactions refuses", true, 0, false, true, true, false},
      {"a hit one whose first action does not lets go", true, 0, false, true, false, true},
      {"an action playing hit reactions without a hit lets go", true, 0, false, false, true, true},
  };
  for (const Case& c : cases) {
    // Tactic, list and agent are declared in this order so that the agent is destroyed first, with
    // its unfinished action still referring to the tactic's count.
    QueueingTactic tactic(c.interruptible, 0, c.actionHandlesHits);
    TacticsList list;
    SoldierAI agent;
    Start(agent, list, &tactic);
    // Word 0 of the request names the tactic that is waiting. An interrupt carrying the same name
    // passes a tactic that otherwise refuses; 0 or another name does not.
    agent.SetRequestWord(0, kRequestOwner);
    agent.Update(1.0f);
    ASSERT_EQ(agent.Actions().GetNumActions(), 1) << c.what;
    if (c.dying) agent.SetIsDying(true);
    if (c.hit) agent.SetHasBeenHit(true);
    EXPECT_EQ(agent.InterruptAI(c.crc), c.emptied) << c.what;
    EXPECT_EQ(agent.Actions().GetNumActions(), c.emptied ? 0 : 1) << c.what;
    // A refused interrupt must leave no trace: the count, the protocol, the package and the
    // ragdoll flag keep their starting values. One that goes through copies them from the action
    // it throws out.
    EXPECT_EQ(agent.GetInterruptCount(), c.emptied ? 1 : 0) << c.what;
    EXPECT_EQ(agent.GetInterruptedActionProtocol(), c.emptied ? NameCrc("Protocol") : 0u) << c.what;
    EXPECT_EQ(agent.GetInterruptedActionAnimPackage(), c.emptied ? NameCrc("Package") : 0u) << c.what;
    EXPECT_EQ(agent.GetLastPoseCanBeRagdolled(), c.emptied) << c.what;
  }
}

TEST_F(SoldierAgent, AGrenadeNearTheAgentHandsItToTheGrenadeReaction) {
  struct Case {
    const char* what;
    CVector3 spot;
    uint32_t type;
    bool interruptible;
    uint32_t state;  // 0: no request
    float noticeDistanceSquared;  // -1: no notice to the encounter
  };
  // A wall stands across the y axis 5 m ahead of the agent at the origin.
  const Case cases[] = {
      {"seen 3 m away", {3, 0, 0}, HotSpotPoint::kGrenade, true, SoldierAI::kGrenadeSeenState, 9.0f},
      {"seen just under 10 m away", {0, -9.99f, 0}, HotSpotPoint::kGrenade, true, SoldierAI::kGrenadeSeenState,
       9.99f * 9.99f},
      {"seen 10 m away, not reported", {-10, 0, 0}, HotSpotPoint::kGrenade, true, SoldierAI::kGrenadeSeenState, -1},
      {"behind the wall", {0, 8, 0}, HotSpotPoint::kGrenade, true, SoldierAI::kGrenadeUnseenState, -1},
      {"a demolition charge is not a grenade", {3, 0, 0}, HotSpotPoint::kDemoCharge, true, 0, -1},
      {"a tactic that may not be interrupted keeps the agent", {3, 0, 0}, HotSpotPoint::kGrenade, false, 0, -1},
  };
  ASSERT_TRUE(CreateHavokWorld());
  namespace kit = kestrel::physics;
  const kit::ObjectId wall = objects_test::AddFixedBox(CVector3(0, 5, 0), CVector3(20, 0.1f, 5), CLSN_ID_WORLD);
  for (const Case& c : cases) {
    // The notices are compared as totals, 1 or 0, so they have to start from zero in each case.
    AI::EncounterManager::Reset();
    QueueingTactic tactic(c.interruptible);
    TacticsList list;
    SoldierAI agent;
    Start(agent, list, &tactic);
    // This step comes before the grenade exists, so that the tactic's refusal or consent is
    // already in force when the agent notices it.
    agent.Update(1.0f);  // the tactic is current
    auto* spot = new HotSpotPoint;
    ASSERT_TRUE(spot->Init(c.spot, 12.0f, c.type, 5.0f, nullptr, 0, false)) << c.what;
    agent.Update(1.0f);
    EXPECT_EQ(agent.GetRequestWord(0), c.state != 0 ? SoldierAI::kGrenadeReactionTactic : 0u) << c.what;
    EXPECT_EQ(agent.GetRequestWord(1), c.state) << c.what;
    EXPECT_EQ(agent.GetInterruptCount(), c.state != 0 ? 1 : 0) << c.what;
    // A negative distance marks a case without notice. The spot 9.99 m away is reported and the
    // one at 10 m is not, so the limit itself is outside; the one behind the wall is nearer, at 8
    // m, but goes unreported because it is unseen.
    const bool noticed = c.noticeDistanceSquared >= 0.0f;
    EXPECT_EQ(AI::EncounterManager::GetNumSoldierGrenadeNotices(), noticed ? 1 : 0) << c.what;
    if (noticed) {
      EXPECT_FLOAT_EQ(AI::EncounterManager::GetLastSoldierGrenadeDistanceSquared(), c.noticeDistanceSquared);
      EXPECT_EQ(AI::EncounterManager::GetLastSoldierGrenadeTeam(), 2);
    }
    // The spot it handles still lives: the agent is not interrupted for it again.
    agent.Update(1.0f);
    // The count must still be 1 after the second step with the same grenade; a 2 would mean the
    // reaction is restarted while it is under way.
    EXPECT_EQ(agent.GetInterruptCount(), c.state != 0 ? 1 : 0) << c.what;
    // Clears this case's spot, which would otherwise still be near the next case's agent.
    HotSpotManager::Instance()->Reset();
  }
  // The wall is taken out while the world it stands in still exists.
  kit::RemoveEntity(wall);
  ReleaseHavokWorld();
}

}  // namespace
}  // namespace soldier_agent_test
