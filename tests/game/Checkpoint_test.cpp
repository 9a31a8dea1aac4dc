// Checkpoints: store and restore round-trip the statistics, the current mission's
// profile record and every registered object; a stream that cannot be placed
// (unknown handler, dead index, an object gone since, an overflowed store)
// stops the restore with a restart-the-level result.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/Services.h"
#include "tests/support/SavedHooks.h"

namespace {

using kestrel::game::g_services;

SCoreGameSettings g_core;
std::vector<std::string> g_events;

// A checkpointed class with its own instance table; objects are found by index.
template <int kTag>
class Prop : public ICheckpointable {
 public:
  static constexpr int kSlots = 8;
  static uint32_t HandlerId() { return 0x1000u + kTag; }
  // An index out of range and an empty slot both give null, which is how a restore learns that the
  // object is gone.
  static ICheckpointable* Find(int32_t index) {
    return index >= 0 && index < kSlots ? s_table[index] : nullptr;
  }

  // The object enters its class's table under its index, which must be 0 to 7 and not in use,
  // since the slot is simply overwritten.
  Prop(int index, int value) : index_(index), value(value) { s_table[index] = this; }
  ~Prop() override { s_table[index_] = nullptr; }

  // The command with handler id and index goes first, because the restore needs it to find the
  // object before the object's own data can be read.
  void SaveState() override {
    Command command{writtenId, index_};
    command.SerializeValue(g_GameSettings);
    g_GameSettings.SerializeValue(value, 16);
    for (int i = 0; i < bulkWords; ++i) g_GameSettings.SerializeValue(value, 32);
  }
  // The command has already been read by now. This must consume exactly the bits SaveState wrote
  // after it, including the same bulkWords, or the next command is read from the wrong position.
  void RestoreState(const Command& command) override {
    EXPECT_EQ(command.index, index_);
    g_GameSettings.SerializeValue(value, 16);
    for (int i = 0; i < bulkWords; ++i) g_GameSettings.SerializeValue(value, 32);
    g_events.push_back("restore " + std::to_string(kTag) + "/" + std::to_string(index_));
  }
  void PostRestoreState() override {
    g_events.push_back("post " + std::to_string(kTag) + "/" + std::to_string(index_));
  }

  int index_;
  int value;
  uint32_t writtenId = HandlerId();
  int bulkWords = 0;
  // Each tag gets its own table, so Crate 0 and Lamp 0 are different objects.
  static inline Prop* s_table[kSlots] = {};
};
using Crate = Prop<1>;
using Lamp = Prop<2>;

class Checkpoints : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    // Record i stands for campaign i / 5, mission i % 5, so the current mission set below,
    // campaign 1 mission 2, is record 7.
    for (int i = 0; i < 25; ++i) {
      g_core.profile.finishedLevels[i].campaign = i / 5;
      g_core.profile.finishedLevels[i].mission = i % 5;
    }
    g_services.currentCampaignMission = [](int* c, int* m) { *c = 1, *m = 2; };
    g_events.clear();
    CheckpointMgr::DestroyForTests();
    ASSERT_TRUE(CheckpointMgr::RegisterRestoreHandler(Crate::HandlerId(), &Crate::Find));
    ASSERT_TRUE(CheckpointMgr::RegisterRestoreHandler(Lamp::HandlerId(), &Lamp::Find));
  }
  void TearDown() override {
    // The objects go before the manager is torn down, and each one clears its table slot as it
    // goes.
    objects_.clear();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(nullptr);
  }
  // The fixture owns the object; the returned pointer is valid only until its entry leaves
  // objects_.
  template <typename T>
  T* Make(int index, int value) {
    auto object = std::make_unique<T>(index, value);
    T* raw = object.get();
    objects_.push_back(std::move(object));
    return raw;
  }
  CheckpointMgr& Manager() { return *CheckpointMgr::GetSingleton(); }
  kestrel::test::SavedHooks<kestrel::game::Services> hooks_{g_services};
  std::vector<std::unique_ptr<ICheckpointable>> objects_;
};

TEST_F(Checkpoints, RestoreWithoutCheckpointDoesNothing) {
  Crate* crate = Make<Crate>(0, 5);
  EXPECT_EQ(Manager().RestoreCheckpoint(), CheckpointMgr::RESTORE_NO_CHECKPOINT);
  EXPECT_EQ(crate->value, 5);
}

TEST_F(Checkpoints, ObjectsComeBackByTheirIndexThenPostRestoreRuns) {
  Crate* first = Make<Crate>(0, 11);
  Lamp* lamp = Make<Lamp>(3, -7);
  Crate* second = Make<Crate>(1, 22);
  Manager().StoreCheckpoint();
  ASSERT_TRUE(Manager().IsCheckpointValid());
  first->value = second->value = lamp->value = 0;
  EXPECT_EQ(Manager().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(first->value, 11);
  EXPECT_EQ(second->value, 22);
  EXPECT_EQ(lamp->value, -7);
  // Objects are restored in the order they were made, mixed across classes, and no post call runs
  // until all of them have their state.
  EXPECT_EQ(g_events, (std::vector<std::string>{"restore 1/0", "restore 2/3", "restore 1/1",
                                                "post 1/0", "post 2/3", "post 1/1"}));
  EXPECT_FALSE(Manager().RestoringCheckpoint());
}

// A class whose restore handler makes the object it looks for, as a smart-object
// spawner makes its instance again: the checkpoint holds more objects than are
// registered when the restore begins, and objects are made only while they restore.
using Spawned = Prop<3>;
std::unique_ptr<Spawned> g_spawned;
bool g_madeWhileObjectsRestore = false;
ICheckpointable* MakeSpawned(int32_t index) {
  // An object that already exists is returned as it is. Otherwise one is made with value 0, and
  // its RestoreState then fills in the stored value.
  if (Spawned::Find(index) == nullptr) {
    g_madeWhileObjectsRestore = CheckpointMgr::GetSingleton()->RestoringObjects();
    g_spawned = std::make_unique<Spawned>(index, 0);
  }
  return Spawned::Find(index);
}

TEST_F(Checkpoints, AnObjectItsRestoreHandlerMakesReadsItsState) {
  ASSERT_TRUE(CheckpointMgr::RegisterRestoreHandler(Spawned::HandlerId(), &MakeSpawned));
  Crate* crate = Make<Crate>(0, 11);
  g_spawned = std::make_unique<Spawned>(4, 99);
  Manager().StoreCheckpoint();
  // The store held two objects and only the crate is left, so the restore must not reject the
  // checkpoint for having too few objects at the start.
  g_spawned.reset();
  crate->value = 0;
  EXPECT_FALSE(Manager().RestoringObjects());
  EXPECT_EQ(Manager().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  ASSERT_NE(g_spawned, nullptr);
  EXPECT_TRUE(g_madeWhileObjectsRestore);
  EXPECT_FALSE(Manager().RestoringObjects());
  EXPECT_EQ(crate->value, 11);
  EXPECT_EQ(g_spawned->value, 99);
  EXPECT_EQ(g_events, (std::vector<std::string>{"restore 1/0", "restore 3/4", "post 1/0", "post 3/4"}));
  // TearDown clears only objects_, so this global is released by hand before the manager is
  // destroyed.
  g_spawned.reset();
}

TEST_F(Checkpoints, StatisticsAndProfileComeBackButTheDiedFlagStays) {
  SPlayerProfile& profile = g_core.profile;
  profile.stats.Reset();
  profile.stats.players[0].Notify(1, 0, 3);
  g_GameSettings.AwardMedal(MEDAL_HEADSHOTS, 1, 2);
  profile.finishedLevels[7].headshots = 4;
  Manager().StoreCheckpoint();
  profile.stats.players[0].Notify(1, 0, 10);
  g_GameSettings.AwardMedal(MEDAL_NO_DEATHS, 1, 2);
  profile.finishedLevels[7].headshots = 9;
  // The flag is set after the store and must outlive the restore, unlike the medals and headshots
  // of the same record.
  profile.finishedLevels[7].died = 1;
  ASSERT_EQ(Manager().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(profile.stats.players[0].GetSubCategoryValue(1, 0), 3u);
  EXPECT_EQ(profile.finishedLevels[7].medals, MEDAL_HEADSHOTS);
  EXPECT_EQ(profile.finishedLevels[7].headshots, 4);
  EXPECT_EQ(profile.finishedLevels[7].died, 1);
  EXPECT_EQ(profile.sprintBonusCount, 0);
  // Two medals were awarded but only the first was in the checkpoint, so the campaign's count must
  // also fall back to 1.
  EXPECT_EQ(profile.campaignMedalCounts[1], 1);
}

TEST_F(Checkpoints, SecondStoreReplacesTheFirst) {
  Crate* crate = Make<Crate>(0, 1);
  Manager().StoreCheckpoint();
  crate->value = 2;
  Manager().StoreCheckpoint();
  crate->value = 3;
  ASSERT_EQ(Manager().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(crate->value, 2);
}

TEST_F(Checkpoints, StreamThatCannotBePlacedAsksForALevelRestart) {
  enum Fault { kUnknownHandler, kDeadIndex, kLastObjectGone, kOverflowedStore };
  for (Fault fault : {kUnknownHandler, kDeadIndex, kLastObjectGone, kOverflowedStore}) {
    // The test framework runs these once per test, so each fault in the loop renews the fixture by
    // hand to start without old objects, events or checkpoint.
    TearDown();
    SetUp();
    Crate* first = Make<Crate>(0, 10);
    Crate* second = Make<Crate>(1, 20);
    Lamp* last = Make<Lamp>(2, 30);
    if (fault == kUnknownHandler) second->writtenId = 0xDEAD;
    if (fault == kOverflowedStore) second->bulkWords = 9000;  // 288,000 bits
    SGameplayStats& stats = g_core.profile.stats;
    stats.Reset();
    stats.players[0].Notify(1, 0, 3);
    Manager().StoreCheckpoint();
    stats.players[0].Notify(1, 0, 10);  // the level restarts with these, not the checkpoint's
    const uint32_t statisticsBefore = stats.players[0].GetSubCategoryValue(1, 0);
    ASSERT_NE(statisticsBefore, 3u);
    // Only the overflow is known at store time. The other faults depend on the handlers and
    // objects found at restore, so their checkpoints still count as valid.
    EXPECT_EQ(Manager().IsCheckpointValid(), fault != kOverflowedStore) << fault;
    first->value = second->value = last->value = 0;
    if (fault == kDeadIndex) {
      // This destroys the object second points to, so second must not be used from here on.
      objects_.erase(objects_.begin() + 1);  // index 1 is gone ...
      Make<Crate>(5, 0);                     // ... and the count still matches
    }
    if (fault == kLastObjectGone) objects_.pop_back();
    EXPECT_EQ(Manager().RestoreCheckpoint(), CheckpointMgr::RESTORE_RESTART_LEVEL) << fault;
    // Objects before the fault are read; none after it.
    const bool firstRead = fault != kOverflowedStore;
    EXPECT_EQ(first->value, firstRead ? 10 : 0) << fault;
    // With this fault the lamp has been destroyed and last dangles, so its value can't be checked.
    if (fault != kLastObjectGone) {
      EXPECT_EQ(last->value, 0) << fault;
    }
    // Searching backwards from position 0 can match only at the start, so this says that no event
    // begins with "post".
    for (const std::string& event : g_events) EXPECT_EQ(event.rfind("post", 0), std::string::npos) << fault;
    EXPECT_FALSE(Manager().RestoringCheckpoint());
    // A failed restore must leave the current statistics alone, even though the checkpoint held
    // the older count of 3.
    EXPECT_EQ(stats.players[0].GetSubCategoryValue(1, 0), statisticsBefore) << fault;
  }
}

TEST_F(Checkpoints, HandlerIdsAreUniqueAndNonZero) {
  EXPECT_FALSE(CheckpointMgr::RegisterRestoreHandler(Crate::HandlerId(), &Lamp::Find));
  // Repeating a registration with the same function succeeds; only a different function for a
  // taken id, or the id 0, is refused.
  EXPECT_TRUE(CheckpointMgr::RegisterRestoreHandler(Crate::HandlerId(), &Crate::Find));
  EXPECT_FALSE(CheckpointMgr::RegisterRestoreHandler(0, &Crate::Find));
}

}  // namespace
