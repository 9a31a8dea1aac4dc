// The dialogue triggers: the line trigger's rules (who it counts and picks, when its
// line starts and ends, once only or again, its delay and what stops it, a line that
// cannot play, checkpoints), and the sequence trigger's (when its sequence starts, the
// speakers its dialogue queries get, waits that take no time, once only, the end of a
// sequence, checkpoints), with soldiers on teams and no alias table (every line fails
// to play, as a missing alias does).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "objects/CSoldierObject.h"
#include "script/dialogue/GagDialogueTrigger.h"
#include "script/dialogue/SoundDialogTrigger.h"
#include "script/sequences/CScriptedGag.h"
#include "audio/GameSoundEvents.h"
#include "script/sequences/DialogueSpeaker.h"
#include "script/sequences/GagSoundActions.h"
#include "tests/script/LogicTriggerFixture.h"
#include "tests/support/SoldierAgents.h"

namespace dialogue_triggers_test {
namespace {

using logic_trigger_test::kOthers;
using logic_trigger_test::kWatchers;
using Sound::GagDialogueTrigger;
using Sound::SoundDialogTrigger;

// Places one line trigger or one sequence trigger at a time from a text definition, drives it with
// entries, leaves and messages, and reads the result from its state, its getters and the messages
// the fixture's listener heard. The sequence tests also register actions under the name Chat,
// which write to g_log as the trigger runs them, so the log shows how far a single call got. The
// actions are registered before the trigger is placed. g_log and listener_.heard keep growing
// until they are cleared, so a test with several cases has to clear what it counts.
constexpr uint32_t kStarted = 0x5717;  // the start message the tests' triggers send the watchers
constexpr uint32_t kEnded = 0xE4DE;    // and the end message
constexpr int32_t kAllied = CSoldierObject::kAllied;
constexpr int32_t kAxis = CSoldierObject::kAxis;

// The fields every test trigger has: its line (an alias no table holds) and messages
// to the watchers at the line's or the sequence's start and end.
std::string Line(const std::string& name, const std::string& fields) {
  // The case's own fields come last, after the shared ones. 0x5717 and 0xE4DE are kStarted and
  // kEnded written as text: if a constant changes, this string and the one in Gag must follow, or
  // the counts stay 0.
  return name +
         " SoundDialogueTrigger 0x78A04DC5=int:0x1234 0x99836DE6=list:0x7A7C 0x92DE42F4=list:0x5717 "
         "0xA7FF56AE=list:0x7A7C 0x69A4F5AD=list:0xE4DE " +
         fields;
}
std::string Gag(const std::string& name, const std::string& fields) {
  // Chat is the name MakeChat registers its actions under. The trigger finds its sequence by that
  // name, so the two must agree.
  return name +
         " GagDialogueTrigger 0xA4458B81=text:Chat 0x99836DE6=list:0x7A7C 0x92DE42F4=list:0x5717 "
         "0xA7FF56AE=list:0x7A7C 0x69A4F5AD=list:0xE4DE " +
         fields;
}

// What the test sequence's actions did.
std::vector<std::string> g_log;

// Asks the actor for a speaker of the team and logs who answered ("none" or the
// soldier's team).
class AskAction : public CScriptedGagAction {
 public:
  explicit AskAction(int32_t team) : m_team(team) {}
  // The query is answered inside HandleEventOrMessage, so it can live on the stack and its speaker
  // can be read straight afterwards. carryOn is left alone, which lets the sequence go on to the
  // next action at once.
  void StartGagAction(IGagActor& actor, bool&) override {
    DialogueQueryEvent query(m_team, propertydata::FlexPropList());
    actor.GetEventReceiver()->HandleEventOrMessage(query);
    CSoldierObject* speaker = query.GetSpeaker();
    // Logs the team of the soldier who answered, not the team asked for, so a wrong pick shows up
    // in the log.
    g_log.push_back(speaker == nullptr ? "none" : "team" + std::to_string(speaker->GetTeam()));
  }

 private:
  int32_t m_team;
};
// Waits the frames, as a sequence's wait does.
class WaitAction : public CScriptedGagAction {
 public:
  void StartGagAction(IGagActor& actor, bool& carryOn) override {
    g_log.push_back("wait");
    // With carryOn false, the next step is left to NextActionDelayed. The trigger does not hold
    // the 300 back: the log has team1 right after wait although no frame is run in between.
    carryOn = false;
    actor.NextActionDelayed(300.0f);
  }
};
// Blocks until the test resumes the sequence.
class BlockAction : public CScriptedGagAction {
 public:
  void StartGagAction(IGagActor&, bool& carryOn) override {
    g_log.push_back("block");
    // Asks for no next action either, so the sequence stays here until NextAction is called from
    // outside. Were carryOn left true, it would run on into the return and end inside the entry
    // that started it.
    carryOn = false;
  }
};
// Ends the sequence. On a repeating trigger StopGag leads to the end messages, an empty current
// gag and the Active state; a one-shot trigger stays Disabled and sends nothing.
class ReturnAction : public CScriptedGagAction {
 public:
  void StartGagAction(IGagActor& actor, bool& carryOn) override {
    g_log.push_back("return");
    carryOn = false;
    actor.StopGag();
  }
};

// The three soldiers last for the whole test while Place puts a new trigger at the index, so each
// case has to send its soldiers in again.
class DialogueTriggersTest : public logic_trigger_test::LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    SoundDialogTrigger::InitClass();
    GagDialogueTrigger::InitClass();
    CScriptedGag::InitGagActions();
    // g_log is a global and outlives the fixture; entries left by an earlier test would break the
    // checks for an empty log and for its size.
    g_log.clear();
    allied_.GetAgent().SetTeam(kAllied);
    allied2_.GetAgent().SetTeam(kAllied);
    axis_.GetAgent().SetTeam(kAxis);
  }
  void TearDown() override {
    // The triggers go before the gag actions, because a test may end with a sequence still held in
    // BlockAction. The base was set up first and so goes last.
    PlacedTriggers::Shutdown();
    CScriptedGag::ShutdownGagActions();
    LogicTriggerTest::TearDown();
  }
  // The sequence "Chat": ask for an Axis speaker, wait, ask for an Allied one, block,
  // return.
  static void MakeChat() {
    // The last argument is the action's place in the sequence. With a soldier of each team inside,
    // the log reads team2, wait, team1, block; the return at place 4 runs after a NextAction.
    CScriptedGag::RegisterGagAction(new AskAction(kAxis), "Chat", 0);
    CScriptedGag::RegisterGagAction(new WaitAction, "Chat", 1);
    CScriptedGag::RegisterGagAction(new AskAction(kAllied), "Chat", 2);
    CScriptedGag::RegisterGagAction(new BlockAction, "Chat", 3);
    CScriptedGag::RegisterGagAction(new ReturnAction, "Chat", 4);
  }
  static void Enter(int index, CSoldierObject& soldier) {
    // The event carries its data as a bare pointer, so the soldier is cast to SceneNode first. A
    // class with several bases can have a different address for each, and the receiver must get
    // the one it reads back.
    BSObjectTriggerEvent(Object(index), static_cast<int>(ScriptEvent::kNpcEnter), static_cast<SceneNode*>(&soldier),
                         nullptr);
  }
  static void Leave(int index, CSoldierObject& soldier) {
    BSObjectTriggerEvent(Object(index), static_cast<int>(ScriptEvent::kNpcLeave), static_cast<SceneNode*>(&soldier),
                         nullptr);
  }
  static void Died(int index, CSoldierObject& soldier) {
    // Only the message is sent; the soldier object and his agent stay as they were.
    BSObjectTriggerEvent(Object(index), static_cast<int>(ScriptMessage::kIDied), static_cast<SceneNode*>(&soldier),
                         nullptr);
  }
  // Looked up on each call, since Place and MakeScriptObjects put new objects at the index and a
  // reference kept across them would name the old trigger.
  static SoundDialogTrigger& LineTrigger(int index) { return *SoundDialogTrigger::Of(Object(index)); }
  static GagDialogueTrigger& GagTrigger(int index) { return *GagDialogueTrigger::Of(Object(index)); }

  // Declared ahead of the soldiers, so it is built before them and destroyed after them.
  testsupport::SoldierAgents agents_;
  CSoldierObject allied_;
  CSoldierObject allied2_;
  CSoldierObject axis_;
};

// ---- The line trigger --------------------------------------------------------------------

TEST_F(DialogueTriggersTest, ALineStartsOnceThePlayerAndAMatchingSoldierAreInsideAndEndsAfterTheFailsafe) {
  struct Case {
    const char* name;
    std::string fields;
    bool playerFirst;
    bool soldierMatches;
    bool starts;
  };
  // 0x64D20921 is matched with the soldier's team: 1 lets allied_ be counted, 2 and 3 keep him
  // out. Without 0x3543808E the trigger is not active from the start, so the fourth case counts
  // him but starts nothing.
  const Case cases[] = {
      {"player then soldier", "0x3543808E=int:1 0x64D20921=int:1", true, true, true},
      {"soldier then player", "0x3543808E=int:1 0x64D20921=int:1", false, true, true},
      {"soldier of the other team", "0x3543808E=int:1 0x64D20921=int:2", true, false, false},
      {"not started active", "0x64D20921=int:1", true, true, false},
      {"team 3, no tags anywhere", "0x3543808E=int:1 0x64D20921=int:3", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_.heard.clear();
    Place({Line("Talk", c.fields)});
    if (c.playerFirst) Fire(0, ScriptEvent::kPlayerEnter);
    Enter(0, allied_);
    if (!c.playerFirst) Fire(0, ScriptEvent::kPlayerEnter);
    EXPECT_EQ(LineTrigger(0).GetSoldierCount(), c.soldierMatches ? 1 : 0);
    EXPECT_EQ(listener_.Count(kStarted), c.starts ? 1u : 0u);
    if (!c.starts) continue;
    EXPECT_EQ(State(0), "Inactive") << "the line runs";
    EXPECT_EQ(LineTrigger(0).GetSpeaker(), &allied_);
    EXPECT_EQ(allied_.GetTrackingProvider(), &LineTrigger(0));
    EXPECT_TRUE(LineTrigger(0).IsArmed()) << "a line that did not play leaves it armed";
    // The alias 0x1234 does not play, so the failsafe is what ends the line. Running 599 frames
    // and then 1 pins the exact frame.
    Frames(599);
    EXPECT_EQ(listener_.Count(kEnded), 0u);
    Frames(1);
    EXPECT_EQ(listener_.Count(kEnded), 1u) << "the failsafe ends it 600 frames on";
    EXPECT_EQ(State(0), "Active");
    EXPECT_EQ(LineTrigger(0).GetSpeaker(), nullptr);
    EXPECT_EQ(allied_.GetTrackingProvider(), nullptr);
  }
}

TEST_F(DialogueTriggersTest, AOneShotLineIsDoneAfterItsLineAndARepeatingOnePlaysOnTheNextEntry) {
  for (bool oneShot : {true, false}) {
    SCOPED_TRACE(oneShot ? "one-shot" : "repeating");
    listener_.heard.clear();
    Place({Line("Talk", std::string("0x3543808E=int:1 0x64D20921=int:1 0x6672B460=int:") + (oneShot ? "1" : "0"))});
    Fire(0, ScriptEvent::kPlayerEnter);
    Enter(0, allied_);
    Frames(600);
    EXPECT_EQ(State(0), oneShot ? "Disabled" : "Active");
    // Only the player goes out and in again. allied_ is still counted, so this one entry is enough
    // to start a repeating line.
    Fire(0, ScriptEvent::kPlayerLeave);
    Fire(0, ScriptEvent::kPlayerEnter);
    EXPECT_EQ(listener_.Count(kStarted), oneShot ? 1u : 2u);
  }
}

TEST_F(DialogueTriggersTest, ADelayedLineWaitsItsFramesAndADeadSpeakerIsReplacedByAnotherInside) {
  Place({Line("Talk", "0x3543808E=int:1 0x64D20921=int:1 0x735BAF9F=float:2")});
  Fire(0, ScriptEvent::kPlayerEnter);
  Enter(0, allied_);
  EXPECT_EQ(LineTrigger(0).GetPendingSpeaker(), &allied_);
  EXPECT_FALSE(LineTrigger(0).IsArmed());
  // A delay of 2 comes to 119.88 frames, so the line is still waiting after 119 and starts on the
  // 120th.
  Frames(119);
  EXPECT_EQ(listener_.Count(kStarted), 0u);
  Frames(1);  // 119.88 frames
  EXPECT_EQ(listener_.Count(kStarted), 1u);
  EXPECT_EQ(LineTrigger(0).GetSpeaker(), &allied_);

  listener_.heard.clear();
  Place({Line("Talk", "0x3543808E=int:1 0x64D20921=int:1 0x735BAF9F=float:2")});
  Fire(0, ScriptEvent::kPlayerEnter);
  Enter(0, allied_);
  Enter(0, allied2_);
  // allied_ was picked on his entry and allied2_ merely counted. The death clears the pick but
  // leaves the delay running: at frame 120 nobody can speak, so allied2_ is picked and waits
  // another 120 frames, which puts his line at frame 240.
  Died(0, allied_);
  EXPECT_EQ(LineTrigger(0).GetPendingSpeaker(), nullptr);
  Frames(120);
  EXPECT_EQ(listener_.Count(kStarted), 0u) << "the play-now found no speaker: the delay starts again";
  EXPECT_EQ(LineTrigger(0).GetPendingSpeaker(), &allied2_);
  Frames(120);
  EXPECT_EQ(listener_.Count(kStarted), 1u);
  EXPECT_EQ(LineTrigger(0).GetSpeaker(), &allied2_);
}

TEST_F(DialogueTriggersTest, WhatStopsALine) {
  struct Case {
    const char* name;
    uint32_t message;
    std::string state;
    bool starts;
  };
  const Case cases[] = {
      {"deactivate", ScriptMessage::kDeactivate, "Inactive", false},
      {"disable", ScriptMessage::kDisable, "Disabled", false},
      {"disable permanently", ScriptMessage::kDisablePermanently, "Disabled", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_.heard.clear();
    Place({Line("Talk", "0x3543808E=int:1 0x64D20921=int:1")});
    // The soldier goes in first, with no player inside, so nothing can start before the message
    // arrives. The player's entry then completes the pair and shows whether the trigger still
    // reacts.
    Enter(0, allied_);
    BSObjectTriggerEvent(Object(0), static_cast<int>(c.message), nullptr, nullptr);
    Fire(0, ScriptEvent::kPlayerEnter);
    EXPECT_EQ(State(0), c.state);
    EXPECT_EQ(listener_.Count(kStarted), c.starts ? 1u : 0u);
  }
  // A delay under way is not stopped by a deactivation: the pending speaker speaks.
  listener_.heard.clear();
  Place({Line("Talk", "0x3543808E=int:1 0x64D20921=int:1 0x735BAF9F=float:1")});
  Fire(0, ScriptEvent::kPlayerEnter);
  Enter(0, allied_);
  BSObjectTriggerEvent(Object(0), static_cast<int>(ScriptMessage::kDeactivate), nullptr, nullptr);
  // A delay of 1 is half of 119.88, about 59.94 frames, so it has run out by the 60th. The trigger
  // is Inactive by then, which is why a speaker is set without a start message.
  Frames(60);
  EXPECT_EQ(LineTrigger(0).GetSpeaker(), &allied_);
  EXPECT_EQ(listener_.Count(kStarted), 0u) << "the start messages go out only from Active";
}

TEST_F(DialogueTriggersTest, SoldiersAreCountedUpToSixteenAndThoseGoneWithoutLeavingAreForgotten) {
  Place({Line("Talk", "0x64D20921=int:1")});
  // Every entry counts, even of a soldier already inside: 17 entries stop at 16, and one leave
  // takes away one of them, giving 15. axis_ was never counted, so his leave changes nothing.
  for (int i = 0; i < 17; ++i) Enter(0, allied_);
  EXPECT_EQ(LineTrigger(0).GetSoldierCount(), 16);
  Leave(0, allied_);
  EXPECT_EQ(LineTrigger(0).GetSoldierCount(), 15);
  Leave(0, axis_);
  EXPECT_EQ(LineTrigger(0).GetSoldierCount(), 15);
  {
    // This soldier is destroyed at the closing brace without a leave event, so the count stays 1.
    // The player's entry makes the trigger look for a speaker, and that is when the dead entry is
    // dropped.
    CSoldierObject passing;
    passing.GetAgent().SetTeam(kAllied);
    Place({Line("Talk", "0x3543808E=int:1 0x64D20921=int:1")});
    Enter(0, passing);
  }
  EXPECT_EQ(LineTrigger(0).GetSoldierCount(), 1);
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(LineTrigger(0).GetSoldierCount(), 0) << "no live soldier: the count goes back to 0";
  EXPECT_EQ(listener_.Count(kStarted), 0u);
}

TEST_F(DialogueTriggersTest, ACheckpointKeepsTheLineTriggersStateAndArmingAndALineUnderWayEndsAfterARestore) {
  struct Case {
    const char* name;
    std::string fields;
    bool midLine;
    std::string restored;
  };
  const Case cases[] = {
      {"disabled", "0x3543808E=int:1 0x64D20921=int:1 0x6672B460=int:1", false, "Disabled"},
      {"active", "0x3543808E=int:1 0x64D20921=int:1", false, "Active"},
      {"mid-line", "0x3543808E=int:1 0x64D20921=int:1", true, "Inactive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stores a checkpoint of its own, so the one from the case before is dropped first.
    Checkpoints().ForgetCheckpointForTests();
    listener_.heard.clear();
    Place({Line("Talk", c.fields)});
    Fire(0, ScriptEvent::kPlayerEnter);
    Enter(0, allied_);
    // 600 frames let the line end, which leaves the one-shot trigger Disabled and the repeating
    // one Active. The mid-line case skips this and stores while the trigger is Inactive.
    if (!c.midLine) Frames(600);
    // Read now, because MakeScriptObjects replaces the trigger and the restored one is compared
    // with this value.
    const bool armed = LineTrigger(0).IsArmed();
    Checkpoints().StoreCheckpoint();
    MakeScriptObjects();  // made afresh and started again, as a restart makes them
    ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
    EXPECT_EQ(State(0), c.restored);
    EXPECT_EQ(LineTrigger(0).IsArmed(), armed);
    EXPECT_EQ(LineTrigger(0).GetSoldierCount(), 0) << "who is inside is counted again";
    if (!c.midLine) continue;
    // Cleared so that the end message counted below must come from after the restore. Nobody
    // enters again, so the restored trigger has to end the line by itself.
    listener_.heard.clear();
    Frames(600);
    EXPECT_EQ(listener_.Count(kEnded), 1u);
    EXPECT_EQ(State(0), "Active");
  }
}

// ---- The sequence trigger ----------------------------------------------------------------

TEST_F(DialogueTriggersTest, TheSequenceStartsWithThePlayerAndAMatchingSoldierAndItsQueriesPickByTheirOwnTeam) {
  MakeChat();
  Place({Gag("Chat", "0x3543808E=int:1 0x64D20921=int:1")});
  Fire(0, ScriptEvent::kPlayerEnter);
  // The sequence trigger counts soldiers of either team, unlike the line trigger: axis_ makes the
  // count 1 but does not start anything.
  Enter(0, axis_);
  EXPECT_TRUE(g_log.empty()) << "an Axis soldier does not match an Allied trigger";
  EXPECT_EQ(GagTrigger(0).GetSoldierCount(), 1);
  // The run up to the block happens inside this call. The trigger's team decides who can start it,
  // while each query goes by its own team: axis_ answers first, then allied_, who as the last to
  // answer is left as the speaker.
  Enter(0, allied_);
  const std::vector<std::string> ran = {"team2", "wait", "team1", "block"};
  EXPECT_EQ(g_log, ran) << "the Axis soldier inside answers the Axis query; the wait takes no time";
  EXPECT_EQ(State(0), "Inactive");
  EXPECT_EQ(listener_.Count(kStarted), 1u);
  EXPECT_EQ(GagTrigger(0).GetSpeaker(), &allied_);

  // Set by hand, because AskAction does not turn a head; otherwise the check after the return
  // would hold without the trigger doing anything.
  allied_.SetHeadTracking(true);
  GagTrigger(0).NextAction();  // the sequence resumes and returns
  EXPECT_FALSE(allied_.IsHeadTracking()) << "the speaker's head is let go";
  EXPECT_EQ(listener_.Count(kEnded), 1u);
  EXPECT_EQ(State(0), "Active");
  EXPECT_EQ(GagTrigger(0).GetCurrentGag(), nullptr);
  g_log.clear();
  // The player and both soldiers never left, so a bare entry event is enough. The four entries are
  // team2, wait, team1 and block.
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(g_log.size(), 4u) << "the next entry starts it again";
}

TEST_F(DialogueTriggersTest, AOneShotSequenceTriggerIsDoneFromItsStartSendsNoMessagesAndStillAnswersAndCounts) {
  MakeChat();
  Place({Gag("Chat", "0x3543808E=int:1 0x64D20921=int:1 0x6672B460=int:1")});
  Fire(0, ScriptEvent::kPlayerEnter);
  Enter(0, allied_);
  EXPECT_EQ(State(0), "Disabled");
  // Runs the return. A repeating trigger would send kEnded and become Active here; this one has
  // been Disabled since the sequence started and stays so.
  GagTrigger(0).NextAction();
  EXPECT_EQ(State(0), "Disabled");
  EXPECT_EQ(listener_.Count(kStarted) + listener_.Count(kEnded), 0u);
  Enter(0, axis_);
  EXPECT_EQ(GagTrigger(0).GetSoldierCount(), 2);
  DialogueQueryEvent query(kAxis, propertydata::FlexPropList());
  // Sent straight to the trigger's state machine, with no sequence running, to show that a
  // Disabled trigger still answers.
  Object(0)->GetStateMachine(0)->HandleEventOrMessage(query);
  EXPECT_EQ(query.GetSpeaker(), &axis_);
  DialogueQueryEvent nobody(7, propertydata::FlexPropList());
  Object(0)->GetStateMachine(0)->HandleEventOrMessage(nobody);
  EXPECT_EQ(nobody.GetSpeaker(), nullptr);
  EXPECT_EQ(GagTrigger(0).GetSpeaker(), nullptr) << "an unanswered query clears the speaker";
}

TEST_F(DialogueTriggersTest, SoldiersEnteringAnInactiveSequenceTriggerAreCountedAndStartItWhenActivated) {
  MakeChat();
  Place({Gag("Chat", "0x64D20921=int:1")});
  Fire(0, ScriptEvent::kPlayerEnter);
  Enter(0, allied_);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(GagTrigger(0).GetSoldierCount(), 1);
  EXPECT_EQ(GagTrigger(0).GetPlayerCount(), 1);
  // The player and the soldier are already inside, so activation itself has to check them; no
  // further entry follows. The state reads Inactive afterwards because the sequence has started
  // and is held at the block.
  Message(ScriptMessage::kActivate, 0);
  EXPECT_EQ(g_log.size(), 4u);
  EXPECT_EQ(State(0), "Inactive");
}

TEST_F(DialogueTriggersTest, ACheckpointKeepsTheSequenceTriggersStateOnly) {
  MakeChat();
  for (bool oneShot : {true, false}) {
    SCOPED_TRACE(oneShot ? "one-shot, disabled" : "repeating, active");
    Checkpoints().ForgetCheckpointForTests();
    Place({Gag("Chat", std::string("0x3543808E=int:1 0x64D20921=int:1 0x6672B460=int:") + (oneShot ? "1" : "0"))});
    Fire(0, ScriptEvent::kPlayerEnter);
    Enter(0, allied_);
    // Lets the sequence finish, so the repeating trigger is stored as Active; held at the block it
    // would still be Inactive.
    GagTrigger(0).NextAction();
    const std::string saved = State(0);
    EXPECT_EQ(saved, oneShot ? "Disabled" : "Active");
    Checkpoints().StoreCheckpoint();
    MakeScriptObjects();
    ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
    EXPECT_EQ(State(0), saved);
    EXPECT_EQ(GagTrigger(0).GetSoldierCount(), 0);
  }
}

// ---- The sequence's dialogue line --------------------------------------------------------

TEST_F(DialogueTriggersTest, ADialogueLinePlaysAtTheSpeakerItsActorNamesAndNothingWithoutOne) {
  struct Case {
    const char* name;
    int32_t team;
    CSoldierObject* speaker;
  };
  const Case cases[] = {
      {"an Axis line: the Axis soldier inside", kAxis, &axis_},
      {"an Allied line: the Allied soldier inside", kAllied, &allied_},
      {"no soldier of the team inside: nothing plays", 7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Place 0 holds a line for a different team in each case, so the earlier actions are cleared
    // and the sequence is built again.
    CScriptedGag::ShutdownGagActions();
    CScriptedGag::InitGagActions();
    CScriptedGag::RegisterGagAction(new ActionPlayDialogue(0x1234, false, 0, c.team, propertydata::FlexPropList(),
                                                           true, true),
                                    "Chat", 0);
    CScriptedGag::RegisterGagAction(new BlockAction, "Chat", 1);
    // The trigger's own team is 2, so allied_ can go in without starting it. When axis_ does, both
    // are inside and the line's team alone decides who speaks.
    Place({Gag("Chat", "0x3543808E=int:1 0x64D20921=int:2")});
    axis_.SetHeadTracking(false);
    allied_.SetHeadTracking(false);
    Fire(0, ScriptEvent::kPlayerEnter);
    Enter(0, allied_);
    // GetNumSent is a running total, so the test takes it just before the entry that starts the
    // sequence and compares the difference.
    const int sent = SoundAliasEvent::GetNumSent();
    Enter(0, axis_);  // the Axis soldier matches: the sequence starts
    EXPECT_EQ(SoundAliasEvent::GetNumSent() - sent, c.speaker != nullptr ? 1 : 0);
    if (c.speaker == nullptr) continue;
    EXPECT_EQ(SoundAliasEvent::GetLastAlias(), 0x1234u);
    EXPECT_EQ(SoundAliasEvent::GetLastSceneNode(), static_cast<SceneNode*>(c.speaker)) << "at the speaker";
    EXPECT_TRUE(c.speaker->IsHeadTracking()) << "he looks at the player";
    EXPECT_EQ(g_log.back(), "block") << "a line that did not play does not hold the sequence";
  }
}

}  // namespace
}  // namespace dialogue_triggers_test
