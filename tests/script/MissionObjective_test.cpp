// Mission objectives and objective beads: the list entry each objective takes, its
// activation, completion and failure with their messages, its compass beads (its own
// place, the objects of its bead group, at most five, or an objective bead that shows
// itself), its sub-objective count, and both kept through a checkpoint.

#include "script/objectives/MissionObjective.h"

#include <algorithm>
#include <utility>

#include "core/CRC32.h"
#include "core/Registry.h"
#include "core/StringTable.h"
#include "game/Services.h"
#include "objects/ObjectSteps.h"
#include "player/level/PlayerObjectives.h"
#include "script/objectives/ObjectiveBead.h"
#include "script/services/ScriptSteps.h"
#include "tests/script/LogicTriggerFixture.h"

namespace logic_trigger_test {
namespace {

// These four ids are written again as text in ObjectiveLine. Both places have to change together,
// or the expected logs no longer match.
constexpr uint32_t kSucceeded = 0x5C5C;
constexpr uint32_t kFailed = 0xFA11;
constexpr uint32_t kPrimarySucceeded = 0x1111;
constexpr uint32_t kActivated = 0xAC70;

// The compass of the active display as the objects' steps reach it.
struct FakeCompass {
  // The id is the address of the trigger a bead stands for. Nothing here refuses a second entry
  // with the same id, so a bead put on twice gives a Count of 2.
  std::vector<std::pair<const void*, int32_t>> beads;  // id, kind
  int Count(const void* id) const {
    return static_cast<int>(std::count_if(beads.begin(), beads.end(), [id](const auto& b) { return b.first == id; }));
  }
};
// Global, because the hooks in SetUp are plain function pointers and cannot capture a fixture
// member.
FakeCompass g_compass;
std::vector<std::pair<bool, bool>> g_finishedLevels;

// The active display's objectives overlay as the script steps reach it: each line's
// objective index, text and complete mark, by slot.
struct OverlayLine {
  // Index 0 is what a slot holds when the list was grown past it and it has not been filled; the
  // objective indices expected in these tests start at 1.
  int index = 0;
  std::string text;
  bool complete = false;
};
std::vector<OverlayLine> g_overlay;
// Gives the slot of the line that belongs to an objective, or -1 when it has none. It serves the
// fakes below and is also installed as the objectiveLineSlot hook itself.
int32_t SlotOf(int index) {
  for (size_t slot = 0; slot < g_overlay.size(); ++slot) {
    if (g_overlay[slot].index == index) return static_cast<int32_t>(slot);
  }
  return -1;
}

// Adds a fake compass, a fake overlay and a log of finished levels to the logic trigger fixture.
// Objectives and beads call out through global step tables; SetUp points a few of those hooks at
// the recorders above, and the tests compare the recorders with PlayerObjectives and the state
// names.
class MissionObjectiveTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    System::Registry::Manager::InitClass();
    // Texts added by an earlier test would otherwise still be found, and an objective meant to be
    // silent could get a line.
    System::StringTable::RemoveAll(System::StringTable::kGameLevelTable);
    MissionObjective::InitClass();
    ObjectiveBead::InitClass();
    PlayerObjectives::Instance()->Reset();
    // Complete copies of the tables, taken before any hook is replaced, so TearDown can restore
    // them without listing which ones were changed.
    savedObjects_ = kestrel::objects::g_steps;
    savedServices_ = kestrel::game::g_services;
    g_compass = {};
    g_finishedLevels.clear();
    kestrel::objects::g_steps.addCompassBead = [](const void* id, int32_t kind, const CVector3&, int32_t,
                                                  SceneNode*) {
      g_compass.beads.emplace_back(id, kind);
      // The position in the list is the bead index the caller keeps: the first bead gets 0, which
      // the objective bead test expects back from GetBeadIndex.
      return static_cast<int32_t>(g_compass.beads.size() - 1);
    };
    kestrel::objects::g_steps.removeCompassBead = [](const void* id) {
      // Takes off every entry with this id, so removing one trigger's bead also clears an
      // accidental double.
      std::erase_if(g_compass.beads, [id](const auto& b) { return b.first == id; });
    };
    // The level is not really ended; the call is only logged, so the test can count how often a
    // failure asked for it.
    kestrel::game::g_services.finishLevel = [](bool success, bool restore) {
      g_finishedLevels.emplace_back(success, restore);
    };
    savedScript_ = kestrel::script::g_steps;
    g_overlay.clear();
    kestrel::script::Steps& script = kestrel::script::g_steps;
    // A new line goes to the end, so its slot follows the order of activation, not the objective
    // index.
    script.addObjectiveLine = [](int index, const char* text) {
      g_overlay.push_back({index, text, false});
      return true;
    };
    script.addObjectiveLineAt = [](int index, const char* text, int32_t slot) {
      // Grows the list as needed: slot 1 on an empty list leaves slot 0 blank until its own line
      // arrives. The slot must be zero or more.
      if (slot >= static_cast<int32_t>(g_overlay.size())) g_overlay.resize(static_cast<size_t>(slot) + 1);
      g_overlay[static_cast<size_t>(slot)] = {index, text, false};
    };
    script.updateObjectiveLine = [](int index, const char* text) {
      // An objective without a line is passed over, so an update cannot create one.
      if (SlotOf(index) >= 0) g_overlay[static_cast<size_t>(SlotOf(index))].text = text;
    };
    script.completeObjectiveLine = [](int index) {
      if (SlotOf(index) >= 0) g_overlay[static_cast<size_t>(SlotOf(index))].complete = true;
    };
    script.objectiveLineSlot = SlotOf;
  }
  void TearDown() override {
    objects_.Unload();
    // The hooks and the shared lists go back before the base class tears down, the reverse of the
    // order in SetUp.
    kestrel::objects::g_steps = savedObjects_;
    kestrel::game::g_services = savedServices_;
    kestrel::script::g_steps = savedScript_;
    System::StringTable::RemoveAll(System::StringTable::kGameLevelTable);
    PlayerObjectives::Instance()->Reset();
    LogicTriggerTest::TearDown();
  }
  // The index is the position in the list given to Place, starting at 0.
  static MissionObjective* Objective(int index) { return MissionObjective::Of(Object(index)); }
  // Query gives null for an object that is not a bead, which lets a test check the class as well.
  static ObjectiveBead* Bead(int index) { return ObjectiveBead::Query(GetTrigger(index)); }
  static void MessageWithData(uint32_t message, uint32_t group, int32_t value) {
    BSSendMessageToGroup(group, message, nullptr, nullptr, nullptr, &value);
  }

  kestrel::objects::Steps savedObjects_;
  kestrel::game::Services savedServices_;
  kestrel::script::Steps savedScript_;
};

// An objective of group 0x0B7E (no group the listener hears) sending its success, failure, primary-success and
// activation messages to the watchers.
std::string ObjectiveLine(const std::string& name, const std::string& fields) {
  // Eight fields in four pairs, each a message followed by the group it goes to: success, failure,
  // primary success, activation. The group 0x7A7C is the one the listener hears. Extra fields go
  // at the end, after the trailing space.
  return name + " MissionObjective Group=list:0x0B7E 0x04947073=list:0x5C5C 0x2E376A99=list:0x7A7C "
                "0x61759627=list:0xFA11 0x68D9A383=list:0x7A7C 0x5EC43F01=list:0x1111 0x2CD4C099=list:0x7A7C "
                "0x3AE0B032=list:0xAC70 0xF3DDB525=list:0x7A7C " + fields;
}

TEST_F(MissionObjectiveTest, EntryOneIsKeptForTheFirstPrimaryAndTheOthersTakeTheNextPlaces) {
  // In {false, true} the secondary comes first and still gets 2, because 1 is held for the
  // primary. In {false, false} nobody claims entry 1, and the two take 2 and 3.
  const struct {
    std::vector<bool> primary;
    std::vector<int32_t> indices;
  } cases[] = {
      {{true, false}, {1, 2}},
      {{false, true}, {2, 1}},
      {{true, true}, {1, 2}},
      {{false, false}, {2, 3}},
      {{true, false, false}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    // The list outlives the placed objects; without the reset the second case would find the
    // entries of the first already taken.
    PlayerObjectives::Instance()->Reset();
    std::vector<std::string> lines;
    for (size_t i = 0; i < c.primary.size(); ++i) {
      lines.push_back(ObjectiveLine("O" + std::to_string(i), c.primary[i] ? "0xDDE7592C=int:1" : ""));
    }
    Place(lines);
    for (size_t i = 0; i < c.primary.size(); ++i) {
      ASSERT_NE(Objective(static_cast<int>(i)), nullptr);
      EXPECT_EQ(Objective(static_cast<int>(i))->GetObjectiveIndex(), c.indices[i]) << i;
      // None of these lines carries the start-active field, so having an entry does not by itself
      // activate an objective.
      EXPECT_EQ(State(static_cast<int>(i)), "Ready");
    }
  }
}

TEST_F(MissionObjectiveTest, ActivationShowsTheEntryAndCompletionOrFailureSendsItsMessages) {
  const struct {
    const char* fields;
    uint32_t ending;  // none: left active
    bool complete;
    std::vector<uint32_t> heard;
    size_t restarts;
  } cases[] = {
      {"0xDDE7592C=int:1 0x3543808E=int:1", ScriptMessage::kObjectiveCompleted, true,
       {kActivated, kSucceeded, kPrimarySucceeded}, 0},
      {"0x3543808E=int:1", ScriptMessage::kObjectiveCompleted, true, {kActivated, kSucceeded}, 0},
      // A failed primary objective fails the mission: the level restarts from its
      // checkpoint; a failed secondary one does not.
      {"0xDDE7592C=int:1 0x3543808E=int:1", ScriptMessage::kObjectiveFailed, false, {kActivated, kFailed}, 1},
      {"0x3543808E=int:1", ScriptMessage::kObjectiveFailed, false, {kActivated, kFailed}, 0},
      // Not activated: completion is not heard.
      {"0xDDE7592C=int:1", ScriptMessage::kObjectiveCompleted, false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    PlayerObjectives::Instance()->Reset();
    listener_.heard.clear();
    g_finishedLevels.clear();
    Place({ObjectiveLine("O", c.fields)});
    const int index = Objective(0)->GetObjectiveIndex();
    // Taken from the state right after placing, so one set of checks serves both the cases that
    // start active and the last one, which does not.
    const bool active = State(0) == "Active";
    EXPECT_EQ(PlayerObjectives::Instance()->IsObjectiveVisible(index), active);
    Message(c.ending, 0x0B7E);
    // Failure also ends in "Complete". What separates the two endings is the status in
    // PlayerObjectives, checked on the next line.
    EXPECT_EQ(State(0), active ? "Complete" : "Ready");
    EXPECT_EQ(PlayerObjectives::Instance()->GetObjectiveStatus(index), c.complete);
    EXPECT_EQ(listener_.heard, c.heard);
    EXPECT_EQ(g_finishedLevels.size(), c.restarts);
    // Complete is final.
    Message(ScriptMessage::kObjectiveActivate, 0x0B7E);
    // The objective that was still ready does become active, which proves that the message reaches
    // the group and that the finished ones ignored it.
    EXPECT_EQ(State(0), active ? "Complete" : "Active");
  }
}

TEST_F(MissionObjectiveTest, ItsBeadsAreItsOwnPlaceOrTheFirstFiveOfItsBeadGroupTakenOffOnCompletion) {
  // Seven objects give five beads, the limit. In the last case three objects are in the group but
  // the objective does not name it, so it marks its own place with one bead.
  const struct {
    int others;       // placed objects of the bead group
    bool beadGroup;   // the objective names the group
    int beads;        // compass beads while active
  } cases[] = {{0, false, 1}, {2, true, 2}, {7, true, 5}, {3, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.others);
    g_compass = {};
    std::vector<std::string> lines = {
        ObjectiveLine("O", std::string("0x3543808E=int:1") + (c.beadGroup ? " 0x5AE10731=list:0xBEAD" : ""))};
    // The markers carry the same field and group as the objective. Their class does not matter
    // here; they only have to belong to the group.
    for (int i = 0; i < c.others; ++i) lines.push_back("M" + std::to_string(i) + " Dispatcher 0x5AE10731=list:0xBEAD");
    Place(lines);
    EXPECT_EQ(static_cast<int>(g_compass.beads.size()), c.beads);
    // The objective is placed without the primary field, so its beads are expected to be of the
    // secondary kind.
    for (const auto& bead : g_compass.beads) EXPECT_EQ(bead.second, MissionObjective::kBeadSecondary);
    if (!c.beadGroup) {
      // Without a bead group the bead is filed under the objective's own trigger, not under one of
      // the markers.
      EXPECT_EQ(g_compass.Count(GetTrigger(0)), 1);
    }
    // The level-start message puts them on again (a display made since): not twice.
    Message(ScriptMessage::kLevelStart, 0);
    // The fake compass accepts doubles, so a second bead for the same trigger would raise the size
    // here.
    EXPECT_EQ(static_cast<int>(g_compass.beads.size()), c.beads);
    Message(ScriptMessage::kObjectiveCompleted, 0x0B7E);
    EXPECT_TRUE(g_compass.beads.empty());
  }
}

TEST_F(MissionObjectiveTest, AnObjectiveBeadShowsItselfOnlyWhenItFollowsItsObjective) {
  const struct {
    const char* beadFields;
    const char* stateWhileActive;
    int beads;
  } cases[] = {
      {"0x3543808E=int:1", "Active", 1},
      {"", "Inactive", 0},
      // With show groups the bead sends its type to them and never touches the compass.
      {"0x3543808E=int:1 0xA3CF4177=list:0x7A7C", "Active", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beadFields);
    g_compass = {};
    listener_.heard.clear();
    listener_.data_.clear();
    // The objective is placed without the start-active field, so the bead's state below comes from
    // the activation message and not from placing.
    Place({ObjectiveLine("O", "0xDDE7592C=int:1 0x5AE10731=list:0xBEAD"),
           std::string("B ObjectiveBead 0x5AE10731=list:0xBEAD ") + c.beadFields});
    ASSERT_NE(Bead(1), nullptr);
    EXPECT_EQ(Bead(0), nullptr);
    Message(ScriptMessage::kObjectiveActivate, 0x0B7E);
    EXPECT_EQ(State(1), c.stateWhileActive);
    // Holds in all three cases, also when the bead stays inactive: the type is taken over from the
    // objective whether or not the bead shows itself.
    EXPECT_EQ(Bead(1)->GetBeadType(), MissionObjective::kBeadPrimary);
    EXPECT_EQ(static_cast<int>(g_compass.beads.size()), c.beads);
    // The fake compass returned 0 for the first bead. A bead that is inactive, or that tells
    // groups instead, has no compass index and keeps -1.
    EXPECT_EQ(Bead(1)->GetBeadIndex(), c.beads == 1 ? 0 : -1);
    const bool toGroups = std::string(c.beadFields).find("A3CF4177") != std::string::npos;
    EXPECT_EQ(listener_.Count(ScriptMessage::kShowObjectiveBead), toGroups ? 1u : 0u);
    Message(ScriptMessage::kObjectiveCompleted, 0x0B7E);
    EXPECT_EQ(State(1), "Inactive");
    EXPECT_TRUE(g_compass.beads.empty());
    EXPECT_EQ(listener_.Count(ScriptMessage::kHideObjectiveBead), toGroups ? 1u : 0u);
    // data_ runs parallel to heard, so entry i holds the value sent with message i. The other
    // messages in the log are skipped.
    for (size_t i = 0; i < listener_.heard.size(); ++i) {
      const uint32_t id = listener_.heard[i];
      if (id == ScriptMessage::kShowObjectiveBead || id == ScriptMessage::kHideObjectiveBead) {
        EXPECT_EQ(listener_.data_[i], MissionObjective::kBeadPrimary);  // the type, with both
      }
    }
  }
}

TEST_F(MissionObjectiveTest, APlayerInItsVolumeShowsABeadWhoseObjectiveDoesNotActivateIt) {
  // No objective and no fields at all, so the volume events alone decide what happens.
  Place({"B ObjectiveBead"});
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(State(0), "Active");
  EXPECT_EQ(g_compass.Count(GetTrigger(0)), 1);
  Fire(0, ScriptEvent::kPlayerLeave);
  EXPECT_EQ(State(0), "Inactive");
  // Leaving must also forget the index; a kept one would claim a compass bead that has been taken
  // off.
  EXPECT_EQ(Bead(0)->GetBeadIndex(), -1);
  EXPECT_TRUE(g_compass.beads.empty());
}

TEST_F(MissionObjectiveTest, SubObjectivesAreCountedAndTheLineShowsHowManyAreLeftUntilTheLast) {
  // The table is keyed by the CRC of the name, and the "text:" fields below use the same names to
  // find these texts.
  ASSERT_TRUE(System::StringTable::AddCopy(ZQ::CRC32::CalcString("TestGiven"), "Take the farms",
                                           System::StringTable::kGameLevelTable));
  ASSERT_TRUE(System::StringTable::AddCopy(ZQ::CRC32::CalcString("TestLeft"), "%1 farms left",
                                           System::StringTable::kGameLevelTable));
  // A counter of the objective's group answers its request with the target of three.
  Place({ObjectiveLine("O", "0x3543808E=int:1 0x96B10DE5=text:TestGiven 0xE1B13194=text:TestLeft"),
         "Farms Counter Group=list:0x0B7E 0x3543808E=int:1 0x52B9821B=int:3"});
  // The objective line itself holds no number; the three comes from the counter's target field.
  EXPECT_EQ(Objective(0)->GetNumSubObjectives(), 3);
  ASSERT_EQ(g_overlay.size(), 1u);
  const int index = Objective(0)->GetObjectiveIndex();
  // The text shows what is left: 3 - 1 = 2, then 3 - 2 = 1. The third message leaves none, and the
  // line keeps its previous text.
  const char* expected[] = {"2 farms left", "1 farms left", "1 farms left"};  // the last shows nothing new
  for (int done = 1; done <= 3; ++done) {
    Message(ScriptMessage::kCounterIncremented, 0x0B7E);
    EXPECT_EQ(g_overlay[0].text, expected[done - 1]) << done;
  }
  int total = 0;
  int completed = 0;
  PlayerObjectives::Instance()->GetSubObjectiveStatus(index, &total, &completed);
  // The count still goes to three, although the line stopped changing at the second message.
  EXPECT_EQ(completed, 3);
}

TEST_F(MissionObjectiveTest, ACheckpointBringsBackObjectivesAndBeadsAsStored) {
  Place({ObjectiveLine("First", "0xDDE7592C=int:1 0x3543808E=int:1"),
         ObjectiveLine("Second", "0x5AE10731=list:0xBEAD"), "B ObjectiveBead 0x3543808E=int:1 0x5AE10731=list:0xBEAD"});
  Message(ScriptMessage::kObjectiveCompleted, 0x0B7E);  // both hear it; only the first is active
  // Arms the second objective directly. A group message would not single it out, since both
  // objectives share group 0x0B7E.
  Fire(1, ScriptEvent::kArm);
  ASSERT_EQ(State(0), "Complete");
  ASSERT_EQ(State(1), "Active");
  // The bead was not touched itself; it turned active through the bead group named by the second
  // objective.
  ASSERT_EQ(State(2), "Active");
  Checkpoints().StoreCheckpoint();
  // Completes the second objective after the checkpoint, so that restoring has something to undo.
  Message(ScriptMessage::kObjectiveCompleted, 0x0B7E);
  ASSERT_EQ(State(1), "Complete");
  // The compass and the objective list are emptied, so whatever is found in them below was put
  // there by the remade objects or by the restore.
  g_compass = {};
  PlayerObjectives::Instance()->Reset();
  MakeScriptObjects();  // made afresh, as a restart makes them
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Complete");
  EXPECT_EQ(State(1), "Active");
  EXPECT_EQ(State(2), "Active");
  // The state name is the same for success and failure, so the way it ended has to be stored as
  // well.
  EXPECT_TRUE(Objective(0)->CompletedSuccessfully());
  EXPECT_TRUE(PlayerObjectives::Instance()->GetObjectiveStatus(Objective(0)->GetObjectiveIndex()));
  EXPECT_FALSE(PlayerObjectives::Instance()->GetObjectiveStatus(Objective(1)->GetObjectiveIndex()));
  // The objects were made anew, so the restored objective must refer to the new bead, not to an
  // address from before. The count of one on the next line shows the bead was put on once.
  EXPECT_EQ(Objective(1)->GetBead(0), GetTrigger(2));
  EXPECT_EQ(g_compass.Count(GetTrigger(2)), 1);
  // The remade first objective was given again at level start; restored complete, its
  // bead is off the compass.
  EXPECT_EQ(g_compass.Count(GetTrigger(0)), 0);
}

TEST_F(MissionObjectiveTest, ItsOverlayLineIsAddedOnActivationMarkedOnSuccessAndBroughtBackAtItsSlot) {
  // Texts the level's string table does not hold give no line: the test's own.
  ASSERT_TRUE(System::StringTable::AddCopy(ZQ::CRC32::CalcString("TestGiven"), "Hold the bridge", System::StringTable::kGameLevelTable));
  Place({ObjectiveLine("First", "0x3543808E=int:1 0x96B10DE5=text:TestGiven"),
         ObjectiveLine("Second", "0x96B10DE5=text:TestGiven"), ObjectiveLine("Silent", "")});
  // Activated after the first objective, which starts active, so its line takes slot 1.
  Fire(1, ScriptEvent::kArm);
  Fire(2, ScriptEvent::kArm);  // no activation text: no line
  ASSERT_EQ(g_overlay.size(), 2u);
  EXPECT_EQ(g_overlay[0].index, Objective(0)->GetObjectiveIndex());
  EXPECT_EQ(g_overlay[1].index, Objective(1)->GetObjectiveIndex());
  EXPECT_EQ(g_overlay[1].text, "Hold the bridge");
  // Sent to this object alone. A message to the group would complete the first objective too, and
  // the unmarked line in slot 0 could not be checked.
  BSObjectTriggerEvent(Object(1), static_cast<int>(ScriptMessage::kObjectiveCompleted), nullptr, nullptr);
  EXPECT_TRUE(g_overlay[1].complete);
  EXPECT_FALSE(g_overlay[0].complete);
  Checkpoints().StoreCheckpoint();
  // Emptied so that the lines and the mark checked below must have been written again.
  g_overlay.clear();
  PlayerObjectives::Instance()->Reset();
  MakeScriptObjects();  // made afresh: the first adds its line again at activation
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  ASSERT_EQ(g_overlay.size(), 2u);
  // The first objective is active again and holds slot 0. The second, already complete, gets no
  // activation, so the restore has to put its line back at slot 1.
  EXPECT_EQ(g_overlay[1].index, Objective(1)->GetObjectiveIndex());
  // The mark comes back with the line, and only on the objective that had been completed when the
  // checkpoint was stored.
  EXPECT_TRUE(g_overlay[1].complete);
  EXPECT_FALSE(g_overlay[0].complete);
}

}  // namespace
}  // namespace logic_trigger_test
