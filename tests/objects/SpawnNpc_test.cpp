// The soldier cap and the level's spawners. Soldiers a spawner asks for are made at
// once below the cap and wait in a ring of 15 (14 wait) at it; a failed creation
// counts nothing; a destroyed soldier makes room for a waiting one. A spawner sends
// its total by its table: a burst at once or one delay apart, waves that wait for
// every death, soldiers given back, count messages, bad records refused, and its state
// kept across a checkpoint.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/Timer.h"
#include "objects/ObjectCreation.h"
#include "objects/SpawnNpc.h"
#include "objects/SpawnNpcFields.h"
#include "scene/NpcDiedEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/objects/SoldierTestSupport.h"
#include "tests/support/RecordTriggers.h"

namespace {

using ObjectCreation::CreateResult;
using testsupport::FloatField;
using testsupport::IntField;
using testsupport::ListField;
using testsupport::RecordField;
using testsupport::RecordTrigger;
using testsupport::TextField;

// The spawner's record in the kill message test carries this id, and the watcher counts events by
// it.
constexpr uint32_t kKillsCounted = 0x4B111;
// The group that record sends to and that the watcher belongs to; the two must match for a message
// to be heard.
constexpr uint32_t kWatchers = 0x7A7C;

// Hears the watchers' group and counts the spawner's messages.
class Watcher : public IEventReceiver {
 public:
  // Other events are accepted as well but leave the count alone.
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() == kKillsCounted) ++heard;
    return true;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return kWatchers; }
  int heard = 0;
};

// Runs one spawner against a level with a single soldier type, Grunt. A record trigger holds the
// spawner's fields, a script object points at the trigger, and the spawner is built on the script
// object and added to it as a state machine. Tests drive it with Fire, Frames and Kill. Kill only
// reports a death: the soldier stays in the active list until Destroy removes him, so many of the
// counts below include the dead.
class Spawners : public soldier_test::Soldiers {
 protected:
  void SetUp() override {
    Soldiers::SetUp();
    // Grunt refers to skel1 by the CRC of its name, and skel1 holds the skeleton image made by the
    // base SetUp, which must therefore have run.
    Parse("resource skel1 SkeletonFile\nfield data 9 " + anim_test::Hex(m_skeletonImage) +
          "\nresource Grunt AnimObjectType\nfield @0x24AECB7C 1 crc:skel1\n");
    // Room for two animated objects more than the highest soldier cap, so the cap is reached
    // before this pool runs out.
    IAnimObjectFactory::GetSingleton()->Init(IAnimObjectFactory::Counts{ObjectCreation::kMaxSoldiers + 2, 0, 0});
    testsupport::EnsureAgentRecords();
    ESM::Timer::Init();
    InitObjectCreators(ObjectCreation::kMaxSoldiers);
    EventReceivers::Add(m_watcher);
  }
  // Takes things down against the direction of their pointers: the spawner before its script
  // object, and the triggers only after the scene and the destructor queue are emptied, because a
  // spawned soldier's script object points at the spawner's trigger.
  void TearDown() override {
    EventReceivers::Remove(m_watcher);
    m_spawner.reset();
    m_handle.reset();
    ShutdownObjectCreators();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    IAnimObjectFactory::GetSingleton()->Reset();
    m_triggers.reset();
    ESM::Timer::Shutdown();
    Soldiers::TearDown();
  }

  // A spawner of "Grunt" soldiers at (10, 20, 0) with the fields given (later ones win).
  void MakeSpawner(std::vector<RecordField> fields) {
    RecordTrigger source;
    source.name = "Reinforcements";
    source.matrix.SetPos(CVector3(10.0f, 20.0f, 0.0f));
    // The mesh's file name, Grunt, is also the name of the object type parsed in SetUp.
    source.fields = {TextField(SpawnNpcField::kCharacterMesh, "chars\\Grunt.msh"),
                     IntField(NpcProperty::kTeam, CSoldierObject::kAxis)};
    source.fields.insert(source.fields.end(), fields.begin(), fields.end());
    m_triggers = std::make_unique<testsupport::RecordTriggers>(std::vector<RecordTrigger>{source});
    ASSERT_TRUE(m_triggers->IsMade()) << m_triggers->Error();
    // The script object keeps a pointer into m_triggers, so the triggers are made first. A test
    // that calls this again resets the spawner, the script object and the triggers beforehand, in
    // that order.
    m_handle = std::make_unique<BSObject>(&(*m_triggers)[0], SpawnNpc::kClassId);
    Renew();
  }
  // The spawner made afresh for its script object, as a level start or a restart makes it.
  void Renew() {
    // The old spawner is taken off the script object before the assignment below destroys it;
    // otherwise the script object would still list it.
    if (m_spawner != nullptr) m_handle->RemoveStateMachine(m_spawner.get());
    m_spawner = std::make_unique<SpawnNpc>(m_handle.get());
    m_handle->AddStateMachine(m_spawner.get());
  }
  SpawnNpc& Spawner() { return *m_spawner; }
  // Calls the spawner directly, so its reaction is complete when this returns.
  void Fire(uint32_t id) {
    SimpleEvent event(id);
    m_spawner->HandleEventOrMessage(event);
  }
  std::string State() const { return m_spawner->GetStateName(); }
  // The soldier dies as the damage says; his spawner hears it as his agent tells it.
  void Kill(CSoldierObject& soldier, bool sentBack = false) {
    // Neither the soldier's health nor the active list is touched; the event goes to the death
    // listener alone. With sentBack the damage says that he was returned rather than killed.
    DamageEvent damage;
    if (sentBack) damage.InitializeAsSendBackToSpawnerDamage();
    else damage.InitializeAsGenericDamage(nullptr, &soldier, 1000.0f);
    AI::NpcDiedEvent died(soldier.GetAgent(), soldier.GetAgent().GetHealthController(), damage);
    if (IEventReceiver* listener = soldier.GetDeathListener()) listener->HandleEventOrMessage(died);
  }
  // Marking him only queues the destruction; resetting the queue carries it out now, so the active
  // count has dropped when this returns.
  static void Destroy(CSoldierObject& soldier) {
    soldier.MarkForDestruction(0);
    CDestructorQueue::Reset();
  }
  // Time is given in frames, at 59.94 to the second, so a delay of 1.0 s is over after 60 whole
  // frames but not after 59.
  static void Frames(float frames) { ESM::Timer::UpdateTimers(frames); }

  std::unique_ptr<testsupport::RecordTriggers> m_triggers;
  std::unique_ptr<BSObject> m_handle;
  std::unique_ptr<SpawnNpc> m_spawner;
  Watcher m_watcher;
};

uint32_t Grunt() { return kestrel::tools::LevelStreamId("Grunt"); }

// Fills the cap, then the waiting ring, then frees one place and watches one waiting soldier take
// it.
TEST_F(Spawners, TheCapMakesSoldiersBelowItAndQueuesFourteenAtIt) {
  MakeSpawner({});
  // Replaces the cap of 30 from SetUp with 10.
  InitObjectCreators(10);
  for (int i = 0; i < 10; ++i) {
    // Starts at a value the test does not expect, so kCreated must have been written by the call.
    CreateResult result = CreateResult::kRefused;
    ASSERT_NE(CreateNPC(&Spawner(), Grunt(), &result), nullptr) << i;
    EXPECT_EQ(result, CreateResult::kCreated);
  }
  EXPECT_EQ(GetNumActiveSoldiers(), 10);
  for (int i = 0; i < ObjectCreation::kQueueSize; ++i) {
    CreateResult result = CreateResult::kRefused;
    EXPECT_EQ(CreateNPC(&Spawner(), Grunt(), &result), nullptr);
    // Both outcomes return null, so the result is what tells them apart. A ring of 15 holds 14:
    // the requests with i from 0 to 13 are queued and the one with i = 14 is refused.
    EXPECT_EQ(result, i < ObjectCreation::kQueueSize - 1 ? CreateResult::kQueued : CreateResult::kRefused) << i;
  }
  EXPECT_EQ(GetNumQueuedNPCs(), 14);
  UpdateObjectCreation();
  EXPECT_EQ(GetNumActiveSoldiers(), 10) << "no room: nothing waiting is made";
  // A destroyed soldier makes room for the oldest waiting creation on the next frame.
  Destroy(*GetActiveSoldier(0));
  EXPECT_EQ(GetNumActiveSoldiers(), 9);
  UpdateObjectCreation();
  EXPECT_EQ(GetNumActiveSoldiers(), 10);
  // One of the fourteen has been made and the other thirteen still wait.
  EXPECT_EQ(GetNumQueuedNPCs(), 13);
  // Two updates have run, and the one that found no room counts as a frame too.
  EXPECT_EQ(GetObjectCreationFrame(), ObjectCreation::kFirstFrame + 2);
}

// The cap asked for is held between 0 and 30, so -3 becomes 0 and 99 becomes 30. The last pass of
// the loop leaves it at 30, which the rest of the test uses.
TEST_F(Spawners, TheCapIsTheLevelsOwnUpToThirtyAndAFailedCreationCountsNothing) {
  MakeSpawner({});
  for (const auto& [asked, cap] : std::vector<std::pair<int, int>>{{-3, 0}, {12, 12}, {99, 30}}) {
    InitObjectCreators(asked);
    EXPECT_EQ(GetMaxActiveSoldiers(), cap) << asked;
  }
  // Starts as kCreated, so the refusal must come from the call.
  CreateResult result = CreateResult::kCreated;
  EXPECT_EQ(CreateNPC(&Spawner(), kestrel::tools::LevelStreamId("NoSuchType"), &result), nullptr);
  EXPECT_EQ(result, CreateResult::kRefused);
  EXPECT_EQ(GetNumActiveSoldiers(), 0) << "the cap is never pinned by a failed creation";
  // Thirty soldiers live at most, made and destroyed again.
  for (int i = 0; i < ObjectCreation::kMaxSoldiers; ++i) ASSERT_NE(CreateNPC(&Spawner(), Grunt()), nullptr) << i;
  EXPECT_EQ(GetNumActiveSoldiers(), ObjectCreation::kMaxSoldiers);
  // The forced call fails as well once thirty soldiers exist.
  EXPECT_EQ(ForceCreateNPC(&Spawner(), Grunt()), nullptr) << "every slot is taken";
  while (CSoldierObject* soldier = GetActiveSoldier(0)) Destroy(*soldier);
  EXPECT_EQ(GetNumActiveSoldiers(), 0);
}

TEST_F(Spawners, ASoldierAppearsInsideHisSpawnersAreaFacingItsWay) {
  struct Case {
    const char* name;
    std::vector<RecordField> fields;
  };
  // All four areas must give the spawner's own point (10, 20): the small circle, the box with a
  // half width of 0.25 although its half depth is 3, the wide circle in a level without a network,
  // and a volume type of 7.
  const Case cases[] = {
      {"circle of 0.25", {IntField(SpawnNpcField::kVolumeType, 0), FloatField(SpawnNpcField::kRadius, 0.25f)}},
      {"box of 0.25", {IntField(SpawnNpcField::kVolumeType, 2), FloatField(SpawnNpcField::kHalfWidth, 0.25f),
                       FloatField(SpawnNpcField::kHalfDepth, 3.0f)}},
      {"circle, no network", {IntField(SpawnNpcField::kVolumeType, 1), FloatField(SpawnNpcField::kRadius, 5.0f)}},
      {"the point", {IntField(SpawnNpcField::kVolumeType, 7), FloatField(SpawnNpcField::kRadius, 5.0f)}},
  };
  for (const Case& c : cases) {
    MakeSpawner(c.fields);
    CSoldierObject* soldier = ForceCreateNPC(&Spawner(), Grunt());
    ASSERT_NE(soldier, nullptr) << c.name;
    EXPECT_FLOAT_EQ(soldier->GetPosition().x, 10.0f) << c.name;
    EXPECT_FLOAT_EQ(soldier->GetPosition().y, 20.0f) << c.name;
    EXPECT_EQ(soldier->GetTeam(), CSoldierObject::kAxis) << c.name;
    // The link that Kill relies on: through it the spawner hears of the soldier's death.
    EXPECT_EQ(soldier->GetDeathListener(), &Spawner()) << c.name;
    EXPECT_EQ(soldier->GetScriptObject()->GetTrigger(), &(*m_triggers)[0]) << c.name;
    // The soldier goes first, because he refers to both the spawner and the trigger that are
    // released next.
    Destroy(*soldier);
    m_spawner.reset();
    m_handle.reset();
    m_triggers.reset();
  }
}

// Three in all, two alive at once, no delays: two at once, the third after a death.
TEST_F(Spawners, ABurstSpawnsAtOnceAndTheLastComesAfterADeath) {
  // Equal minimum and maximum fix the total at 3, so chance has no part in the counts.
  MakeSpawner({IntField(SpawnNpcField::kMinTotal, 3), IntField(SpawnNpcField::kMaxTotal, 3),
               IntField(SpawnNpcField::kMaxAlive, 2), IntField(SpawnNpcField::kStartActive, 1)});
  // Being marked to start active does nothing yet; the spawner waits for the level start event.
  EXPECT_EQ(State(), "Inactive");
  Fire(ScriptEvent::kLevelStart);
  EXPECT_EQ(GetNumActiveSoldiers(), 2);
  EXPECT_EQ(State(), "WaitingForKill");
  // Three in all less the two just made.
  EXPECT_EQ(Spawner().GetRemaining(), 1);
  Kill(*GetActiveSoldier(0));
  EXPECT_EQ(Spawner().GetKilled(), 1);
  EXPECT_EQ(Spawner().GetSpawned(), 3) << "no respawn delay: the third at once";
  // Three although one has died, because Kill leaves him in the active list.
  EXPECT_EQ(GetNumActiveSoldiers(), 3);
  Kill(*GetActiveSoldier(1));
  Kill(*GetActiveSoldier(2));
  EXPECT_EQ(State(), "Empty");
  // This soldier was already reported dead, and the second report is counted like the first. The
  // count follows the reports, so it can pass the three soldiers spawned.
  Kill(*GetActiveSoldier(0));  // deaths still count once empty
  EXPECT_EQ(Spawner().GetKilled(), 4);
}

// Wave mode: four soldiers one delay apart; the next wave only once all four are dead.
TEST_F(Spawners, AWaveWaitsForEveryDeathBeforeTheNext) {
  // Eight soldiers with four alive at once make two waves, and equal minimum and maximum delays
  // fix the gap at 2.0 s.
  MakeSpawner({IntField(SpawnNpcField::kMinTotal, 8), IntField(SpawnNpcField::kMaxTotal, 8),
               IntField(SpawnNpcField::kMaxAlive, 4), IntField(SpawnNpcField::kWaveMode, 1),
               FloatField(SpawnNpcField::kMinBurstDelay, 2.0f), FloatField(SpawnNpcField::kMaxBurstDelay, 2.0f),
               IntField(SpawnNpcField::kStartActive, 1)});
  Fire(ScriptEvent::kLevelStart);
  // The first soldier of a wave comes at once; the delay lies between one soldier and the next.
  EXPECT_EQ(GetNumActiveSoldiers(), 1);
  EXPECT_NEAR(Spawner().GetTimer().GetTimeLeft(), 119.88f, 0.001f) << "2.0 s is 119.88 frames";
  for (int wave = 2; wave <= 4; ++wave) {
    // 119 frames leave 0.88 of the 119.88, so the next soldier is due only with the one frame more
    // below.
    Frames(119.0f);
    EXPECT_EQ(GetNumActiveSoldiers(), wave - 1);
    Frames(1.0f);
    EXPECT_EQ(GetNumActiveSoldiers(), wave);
  }
  // Another full delay after the fourth soldier ends in waiting, not in a fifth, because the wave
  // is complete.
  Frames(120.0f);
  EXPECT_EQ(State(), "WaitingForKill");
  for (int i = 0; i < 3; ++i) Kill(*GetActiveSoldier(i));
  EXPECT_EQ(State(), "WaitingForKill") << "one of the wave lives";
  Kill(*GetActiveSoldier(3));
  // The last death starts the timer even without a respawn delay, so the next wave needs a frame
  // to pass.
  EXPECT_EQ(State(), "WaitingForTimer");
  // The list closes up after each destruction, so index 0 is a different soldier every time. With
  // the four dead gone, the count below shows the new wave alone.
  for (int i = 0; i < 4; ++i) Destroy(*GetActiveSoldier(0));
  Frames(1.0f);  // no respawn delay
  EXPECT_EQ(GetNumActiveSoldiers(), 1) << "the next wave begins";
  EXPECT_EQ(Spawner().GetSpawned(), 5);
}

// A soldier given back undoes his own spawn: of two spawned one is left, the remaining total goes
// from 0 to 1, and no kill is counted. The spawner turns inactive, so it makes no replacement.
TEST_F(Spawners, ASoldierGivenBackSwitchesTheSpawnerOffAndIsNoKill) {
  MakeSpawner({IntField(SpawnNpcField::kMinTotal, 2), IntField(SpawnNpcField::kMaxTotal, 2),
               IntField(SpawnNpcField::kMaxAlive, 2), IntField(SpawnNpcField::kStartActive, 1)});
  Fire(ScriptEvent::kLevelStart);
  ASSERT_EQ(Spawner().GetSpawned(), 2);
  Kill(*GetActiveSoldier(0), true);
  EXPECT_EQ(State(), "Inactive");
  EXPECT_EQ(Spawner().GetSpawned(), 1);
  EXPECT_EQ(Spawner().GetRemaining(), 1);
  EXPECT_EQ(Spawner().GetKilled(), 0);
}

// With an interval of 5, fifteen deaths pass it at 5, 10 and 15. Repeating gives three messages;
// without repeating only the first is sent.
TEST_F(Spawners, KillMessagesGoAtTheIntervalOnceOrRepeated) {
  for (const bool repeat : {false, true}) {
    // Fifteen may live at once, so the whole total appears at the level start and no timer plays a
    // part.
    MakeSpawner({IntField(SpawnNpcField::kMinTotal, 15), IntField(SpawnNpcField::kMaxTotal, 15),
                 IntField(SpawnNpcField::kMaxAlive, 15), IntField(SpawnNpcField::kStartActive, 1),
                 IntField(SpawnNpcField::kKillMessages, 1), IntField(SpawnNpcField::kRepeatKillMessages, repeat),
                 IntField(SpawnNpcField::kKillInterval, 5), ListField(SpawnNpcField::kKillMessageIds, {kKillsCounted}),
                 ListField(SpawnNpcField::kKillMessageGroups, {kWatchers})});
    // The watcher lasts for both passes, so its count starts again.
    m_watcher.heard = 0;
    Fire(ScriptEvent::kLevelStart);
    ASSERT_EQ(GetNumActiveSoldiers(), 15);
    // Killing does not shorten the active list, so the indices 0 to 14 keep meaning the same
    // soldiers.
    for (int i = 0; i < 15; ++i) Kill(*GetActiveSoldier(i));
    EXPECT_EQ(m_watcher.heard, repeat ? 3 : 1) << repeat;
    while (CSoldierObject* soldier = GetActiveSoldier(0)) Destroy(*soldier);
    m_spawner.reset();
    m_handle.reset();
    m_triggers.reset();
  }
}

TEST_F(Spawners, ARecordWithBadValuesIsRefused) {
  // Each record breaks one rule: a minimum above the maximum, a negative total, nobody allowed
  // alive, a negative delay, a delay far too long, and a negative kill interval.
  const std::vector<std::vector<RecordField>> bad = {
      {IntField(SpawnNpcField::kMinTotal, 4), IntField(SpawnNpcField::kMaxTotal, 2)},
      {IntField(SpawnNpcField::kMinTotal, -1)},
      {IntField(SpawnNpcField::kMaxTotal, 2), IntField(SpawnNpcField::kMaxAlive, 0)},
      {IntField(SpawnNpcField::kMaxTotal, 2), FloatField(SpawnNpcField::kFirstDelay, -1.0f)},
      {IntField(SpawnNpcField::kMaxTotal, 2), FloatField(SpawnNpcField::kRespawnDelay, 1.0e9f)},
      {IntField(SpawnNpcField::kMaxTotal, 2), IntField(SpawnNpcField::kKillInterval, -5)},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // Good values come first and the bad ones are added after them, so the later 0 for kMaxAlive
    // replaces the 2 here. The spawner is marked to start active, so the level start would set it
    // going if the record were accepted.
    std::vector<RecordField> fields = {IntField(SpawnNpcField::kMaxAlive, 2), IntField(SpawnNpcField::kStartActive, 1)};
    fields.insert(fields.end(), bad[i].begin(), bad[i].end());
    MakeSpawner(fields);
    Fire(ScriptEvent::kLevelStart);
    // Disabled is a state of its own, apart from the Inactive of a good spawner that is not
    // running.
    EXPECT_EQ(State(), "Disabled") << i;
    EXPECT_EQ(GetNumActiveSoldiers(), 0) << i;
    m_spawner.reset();
    m_handle.reset();
    m_triggers.reset();
  }
}

// The first delay runs once; a checkpoint taken while it runs restores the time left,
// and the delay is not waited again.
TEST_F(Spawners, ACheckpointKeepsTheStateTheCountsAndTheTimeLeft) {
  // Clears a manager an earlier test may have left, so the checkpoint starts from a fresh one.
  CheckpointMgr::DestroyForTests();
  CheckpointMgr::InitClass();
  MakeSpawner({IntField(SpawnNpcField::kMinTotal, 3), IntField(SpawnNpcField::kMaxTotal, 3),
               IntField(SpawnNpcField::kMaxAlive, 1), FloatField(SpawnNpcField::kFirstDelay, 2.0f),
               FloatField(SpawnNpcField::kRespawnDelay, 1.0f), IntField(SpawnNpcField::kStartActive, 1)});
  Fire(ScriptEvent::kLevelStart);
  EXPECT_EQ(State(), "WaitingForTimer");
  // The first delay of 2.0 s is 119.88 frames, so 120 frames bring the first soldier.
  Frames(120.0f);
  ASSERT_EQ(GetNumActiveSoldiers(), 1);
  Kill(*GetActiveSoldier(0));
  Frames(20.0f);
  EXPECT_EQ(State(), "WaitingForTimer");
  const float left = Spawner().GetTimer().GetTimeLeft();
  // The respawn delay of 1.0 s is 59.94 frames; after 20 of them 39.94 are left, and this is the
  // value the checkpoint has to keep.
  EXPECT_NEAR(left, 59.94f - 20.0f, 0.01f);
  g_GameSettings.PrepareCheckpointSave();
  // The spawner writes its state between preparing and completing the save, just as it reads it
  // back between preparing and completing the load.
  Spawner().SaveState();
  ASSERT_TRUE(g_GameSettings.CompleteCheckpointSave());
  // A spawner made afresh, as a restart makes it, reads the record back.
  Renew();
  g_GameSettings.PrepareCheckpointLoad();
  ICheckpointable::Command command;
  // The command is read from the settings first; its handler id shows that the record is meant for
  // the spawner's restore, which is then given the command.
  command.SerializeValue(g_GameSettings);
  EXPECT_EQ(command.handlerId, SpawnNpc::kRestoreHandlerId);
  Spawner().RestoreState(command);
  ASSERT_TRUE(g_GameSettings.CompleteCheckpointLoad());
  EXPECT_EQ(State(), "WaitingForTimer");
  // The fresh spawner had counted nothing, so one spawned, one killed and 3 - 1 = 2 remaining must
  // come from the record.
  EXPECT_EQ(Spawner().GetSpawned(), 1);
  EXPECT_EQ(Spawner().GetKilled(), 1);
  EXPECT_EQ(Spawner().GetRemaining(), 2);
  EXPECT_TRUE(Spawner().IsFirstDelayDone());
  EXPECT_NEAR(Spawner().GetTimer().GetTimeLeft(), left, 0.001f);
  // Just past the 39.94 frames left. A first delay waited again would take 119.88 and bring nobody
  // yet; the count of two includes the dead soldier, who was not destroyed.
  Frames(40.0f);
  EXPECT_EQ(GetNumActiveSoldiers(), 2) << "the respawn, and no first delay again";
  // The fixture knows nothing of the checkpoint manager, so the test removes it itself.
  CheckpointMgr::DestroyForTests();
}

}  // namespace
