// The player's objective list: a reset list, texts with their sub-objective counter,
// texts cut to 64 characters, a null text, kinds, indexes outside 1 to 15, and the
// checkpoint record (15 entries whatever was added; a record of another count is
// refused and nothing in it is taken).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCheckpointRegion.h"
#include "player/level/PlayerObjectives.h"

namespace {

// Passed where the position does not matter; the one test that reads a position back gives its
// own.
const CVector3 kNowhere(0.0f, 0.0f, 0.0f);

// A bare objective list, with no player or world behind it. It is reset before each test, and the
// checkpoint fixture below inherits that.
class Objectives : public ::testing::Test {
 protected:
  void SetUp() override { objectives_.Reset(); }
  PlayerObjectives objectives_;
};

TEST_F(Objectives, AResetListHasNoObjectiveAndSaysNoPrimaryIsSet) {
  // Gives the reset something to clear; on a list already empty the checks below would prove
  // little.
  objectives_.AddObjective(2, "Hold the bridge", false, true, false, 0, false, false, kNowhere);
  objectives_.Reset();
  EXPECT_EQ(objectives_.GetNumTotalObjectives(), 0);
  // Index 1 is the place of the primary objective, so only its empty text is an error message;
  // index 2 reads as an empty string.
  EXPECT_STREQ(objectives_.GetObjectiveText(1), "Error: No primary objective set");
  EXPECT_STREQ(objectives_.GetObjectiveText(2), "");
  EXPECT_FALSE(objectives_.AtLeastOnePrimaryObjectiveExists());
  EXPECT_EQ(objectives_.GetObjectiveType(2), PlayerObjectives::kTypeUnset);
}

TEST_F(Objectives, TheTextCarriesTheCounterWhileSubObjectivesRemain) {
  // The counter follows the text after three spaces, as done/total and a line break. It is left
  // out when there are no sub-objectives and when the objective is already complete, even with 0
  // of 3 counted.
  const struct {
    const char* what;
    int32_t total;
    int completedAfterAdd;  // increments after adding
    bool complete;
    const char* text;
  } cases[] = {
      {"one of three", 3, 1, false, "X   1/3\n"},
      {"none of three", 3, 0, false, "X   0/3\n"},
      {"all three done when added", 3, 0, true, "X"},
      {"no sub-objectives", 0, 0, false, "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    objectives_.Reset();
    objectives_.AddObjective(3, "X", false, true, c.complete, c.total, false, false, kNowhere);
    for (int k = 0; k < c.completedAfterAdd; ++k) objectives_.IncrementCompletedSubObjectives(3);
    // The text is put together when the prompt is set, so the prompt is given again after the
    // increments to bring the new count into it.
    objectives_.ChangeObjectivePrompt(3, "X");
    EXPECT_STREQ(objectives_.GetObjectiveText(3), c.text);
  }
  // Every sub-objective done: the next prompt change drops the counter.
  objectives_.Reset();
  objectives_.AddObjective(3, "X", false, true, false, 2, false, false, kNowhere);
  // Adding an objective writes the counter too, without a prompt change.
  EXPECT_STREQ(objectives_.GetObjectiveText(3), "X   0/2\n");
  objectives_.IncrementCompletedSubObjectives(3);
  objectives_.IncrementCompletedSubObjectives(3);
  objectives_.ChangeObjectivePrompt(3, "X");
  EXPECT_STREQ(objectives_.GetObjectiveText(3), "X");
  int total = 0, completed = 0;
  objectives_.GetSubObjectiveStatus(3, &total, &completed);
  // Only the text drops the counter; the counts themselves stay at 2 of 2 and can still be read.
  EXPECT_EQ(total, 2);
  EXPECT_EQ(completed, 2);
}

TEST_F(Objectives, LongTextsAreCutTo64AndANullTextIsNamed) {
  const std::string longText(100, 'a');
  // Three sub-objectives would call for a counter, but the 100 letters already fill the 64
  // characters, so none of it shows and the text is 64 times 'a'.
  objectives_.AddObjective(4, longText.c_str(), false, true, false, 3, false, false, kNowhere);
  EXPECT_EQ(std::strlen(objectives_.GetObjectiveText(4)), 64u);
  EXPECT_EQ(std::string(objectives_.GetObjectiveText(4)), std::string(64, 'a'));
  objectives_.ChangeObjectivePrompt(4, longText.c_str());
  EXPECT_EQ(std::strlen(objectives_.GetObjectiveText(4)), 64u);
  objectives_.AddObjective(5, nullptr, false, true, false, 0, false, false, kNowhere);
  EXPECT_STREQ(objectives_.GetObjectiveText(5), "Error: String Table: (null)");
  // A null text is treated differently here: adding names it in an error text, while a prompt
  // change leaves the text empty.
  objectives_.ChangeObjectivePrompt(5, nullptr);
  EXPECT_STREQ(objectives_.GetObjectiveText(5), "");
}

TEST_F(Objectives, KindsCountersFlagsAndPositions) {
  // After the text come the flags for secondary, primary and complete, the number of
  // sub-objectives, then visible and third kind. The three calls set these differently, so two
  // flags mixed up would show in the checks below.
  objectives_.AddObjective(1, "Primary", false, true, false, 0, true, false, CVector3(1, 2, 3));
  objectives_.AddObjective(2, "Secondary", true, false, false, 0, false, false, kNowhere);
  objectives_.AddObjective(3, "Third", false, false, true, 0, true, true, kNowhere);
  EXPECT_TRUE(objectives_.AtLeastOnePrimaryObjectiveExists());
  EXPECT_EQ(objectives_.GetObjectiveType(1), PlayerObjectives::kTypePrimary);
  EXPECT_EQ(objectives_.GetObjectiveType(2), PlayerObjectives::kTypeSecondary);
  EXPECT_EQ(objectives_.GetObjectiveType(3), PlayerObjectives::kTypeThird);
  EXPECT_EQ(objectives_.GetNumTotalObjectives(), 3);
  EXPECT_TRUE(objectives_.IsObjectiveVisible(1));
  EXPECT_FALSE(objectives_.IsObjectiveVisible(2));
  objectives_.ShowObjective(2);
  EXPECT_TRUE(objectives_.IsObjectiveVisible(2));
  EXPECT_TRUE(objectives_.GetObjectiveStatus(3));
  objectives_.SetObjectiveStatus(1, true);
  EXPECT_TRUE(objectives_.GetObjectiveStatus(1));
  CVector3 position(0, 0, 0);
  objectives_.GetObjectivePos(1, position);
  EXPECT_EQ(position, CVector3(1, 2, 3));
  // Only index 1 says whether a primary objective exists.
  objectives_.Reset();
  objectives_.AddObjective(2, "Primary elsewhere", false, true, false, 0, true, false, kNowhere);
  EXPECT_FALSE(objectives_.AtLeastOnePrimaryObjectiveExists());
}

TEST_F(Objectives, IndexesOutsideTheTableAreIgnoredAndReadAsEmpty) {
  // 0 and 16 are the nearest indexes outside 1 to 15. Each is first written through every changing
  // call and then read, so a stray write would show.
  for (int index : {0, -1, 16, 1000}) {
    SCOPED_TRACE(index);
    objectives_.AddObjective(index, "Nowhere", false, true, true, 3, true, false, kNowhere);
    objectives_.IncrementCompletedSubObjectives(index);
    objectives_.ChangeObjectivePrompt(index, "Nowhere");
    objectives_.ShowObjective(index);
    objectives_.SetObjectiveStatus(index, true);
    EXPECT_STREQ(objectives_.GetObjectiveText(index), "");
    EXPECT_FALSE(objectives_.GetObjectiveStatus(index));
    EXPECT_FALSE(objectives_.IsObjectiveVisible(index));
    EXPECT_EQ(objectives_.GetObjectiveType(index), PlayerObjectives::kTypeUnset);
    // Starting at -1 proves that the call writes zeros for an unknown index instead of leaving the
    // caller's values as they were.
    int total = -1, completed = -1;
    objectives_.GetSubObjectiveStatus(index, &total, &completed);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(completed, 0);
  }
  // Checked after the loop, so an add at any of the four indexes would be counted here.
  EXPECT_EQ(objectives_.GetNumTotalObjectives(), 0);
}

// A settings object with its own checkpoint region, as the checkpoint store and restore
// use it.
class ObjectiveCheckpoints : public Objectives {
 protected:
  ObjectiveCheckpoints() : region_(std::make_unique<SCheckpointRegion>()), settings_(std::make_unique<CGameSettings>()) {
    settings_->AttachCheckpointRegion(region_.get());
  }
  // The list's record as the store writes it.
  std::vector<uint8_t> Store(PlayerObjectives& objectives) {
    // Serialize serves both directions; whether it writes or reads depends on which Prepare call
    // came before it, so each must be closed by its matching Complete call.
    settings_->PrepareCheckpointSave();
    EXPECT_TRUE(objectives.Serialize(*settings_));
    EXPECT_TRUE(settings_->CompleteCheckpointSave());
    // The bit count is rounded up to whole bytes, so a last byte that is only partly used is
    // compared too: 35 bits, for example, would take 42 / 8 = 5 bytes.
    return std::vector<uint8_t>(region_->bitBuffer, region_->bitBuffer + (PlayerObjectives::kSerializedBits + 7) / 8);
  }
  bool Restore(PlayerObjectives& objectives) {
    settings_->PrepareCheckpointLoad();
    // The result is handed back and not expected to be true, because the test of refused records
    // needs the false. The load is completed in either case.
    const bool taken = objectives.Serialize(*settings_);
    EXPECT_TRUE(settings_->CompleteCheckpointLoad());
    return taken;
  }
  // Declared before settings_, which holds a plain pointer to it: members are destroyed in reverse
  // order, so the region outlives the settings that use it.
  std::unique_ptr<SCheckpointRegion> region_;
  std::unique_ptr<CGameSettings> settings_;
};

TEST_F(ObjectiveCheckpoints, ARestoredListStoresTheSameRecordAsTheOneStored) {
  objectives_.AddObjective(1, "Primary", false, true, false, 0, true, false, kNowhere);
  objectives_.AddObjective(2, "Secondary", false, false, true, 0, false, false, kNowhere);
  // Index 15 is the last entry, so a record that stopped one short would lose its status.
  objectives_.AddObjective(15, "Last", false, true, true, 0, false, false, kNowhere);
  const std::vector<uint8_t> stored = Store(objectives_);

  // The flags change after the checkpoint; the restore gives them back.
  objectives_.SetObjectiveStatus(1, true);
  objectives_.SetObjectiveStatus(15, false);
  objectives_.ShowObjective(2);
  ASSERT_TRUE(Restore(objectives_));
  EXPECT_FALSE(objectives_.GetObjectiveStatus(1));
  EXPECT_TRUE(objectives_.GetObjectiveStatus(2));
  EXPECT_FALSE(objectives_.IsObjectiveVisible(2));
  EXPECT_TRUE(objectives_.GetObjectiveStatus(15));
  // Storing the restored list again must give the same bytes, which covers every entry of the
  // record, not just the flags checked above.
  EXPECT_EQ(Store(objectives_), stored);

  // An empty list writes the same 15 entries.
  PlayerObjectives empty;
  empty.Reset();
  settings_->PrepareCheckpointSave();
  EXPECT_TRUE(empty.Serialize(*settings_));
  EXPECT_TRUE(settings_->CompleteCheckpointSave());
  settings_->PrepareCheckpointLoad();
  int count = 0;
  // The count is the first field of the record, so it can be read alone; in load mode the call
  // fills the variable instead of writing it.
  settings_->SerializeValue(count, PlayerObjectives::kCountBits);
  EXPECT_EQ(count, PlayerObjectives::kMaxObjectives);
  settings_->CompleteCheckpointLoad();
}

TEST_F(ObjectiveCheckpoints, ARecordOfAnotherCountIsRefusedAndNoFlagIsTaken) {
  // 14 and 16 are the neighbours of the only accepted count, 15; a record that is nearly right is
  // refused like the others.
  for (int count : {14, 16, 0, 31, -1}) {
    SCOPED_TRACE(count);
    objectives_.Reset();
    settings_->PrepareCheckpointSave();
    settings_->SerializeValue(count, PlayerObjectives::kCountBits);
    // Two flags for each of the 15 entries, all set. On a freshly reset list, a single flag taken
    // from the refused record would then read as true below.
    for (int k = 0; k < 2 * PlayerObjectives::kMaxObjectives; ++k) {
      bool set = true;
      settings_->SerializeValue(set);
    }
    ASSERT_TRUE(settings_->CompleteCheckpointSave());
    EXPECT_FALSE(Restore(objectives_));
    for (int index = 1; index <= PlayerObjectives::kMaxObjectives; ++index) {
      EXPECT_FALSE(objectives_.GetObjectiveStatus(index)) << index;
      EXPECT_FALSE(objectives_.IsObjectiveVisible(index)) << index;
    }
  }
}

}  // namespace
