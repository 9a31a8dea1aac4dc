// Placed smart objects: the "SmartObject" spawner makes its trigger's instance at level
// start or on the activate message, once; an empty definition name makes none; a
// checkpoint makes the instance again through its spawner, with its state and its
// recorded motion where they were. The recorded motion of a state: a motion node
// carries the instance along the track frame by frame, a state without motion lets it
// go, and the track's end sends the state's end event to the instance. A moving
// instance tells the trigger volumes on its track when it enters and leaves them.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "objects/MotionDataSceneNode.h"
#include "render/MotionData.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/LevelStreamParse.h"
#include "tests/support/PlacedObjectsData.h"
#include "tests/support/SavedHooks.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/MotionWriter.h"
#include "game/Timer.h"
#include "vehicles/SmartObjectAction.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectFields.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SpawnSmartObject.h"

namespace spawn_smart_object_test {

namespace Field = SmartObjectField;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;
using kestrel::tools::LevelStreamText;
using kestrel::tools::LevelStreamWords;

constexpr uint32_t kIntKind = 1;
constexpr uint32_t kIdKind = 2;
constexpr int kTrackFrames = 10;

// The checkpoint is written into these core settings.
SCoreGameSettings g_core;
bool g_restarting = false;

// A relative track of kTrackFrames key frames along x: frame k one unit per frame
// further east of where it starts.
class Track {
 public:
  Track() {
    kestrel::tools::MotionSource source;
    source.flags = MotionData::kFlagRelative;
    for (int i = -2; i <= kTrackFrames + 1; ++i) {
      kestrel::tools::MotionFrame frame;
      frame.position[0] = i < 0 ? 0.0f : static_cast<float>(i > kTrackFrames ? kTrackFrames : i);
      source.frames.push_back(frame);
    }
    const std::vector<uint8_t> bytes = kestrel::tools::WriteMotionBlock(source);
    m_block = static_cast<unsigned char*>(VOP_alloc("motion test", static_cast<uint32_t>(bytes.size()), 0));
    std::memcpy(m_block, bytes.data(), bytes.size());
    motion = MotionData::CreateMotionData(m_block, static_cast<uint32_t>(bytes.size()));
  }
  ~Track() {
    MotionData::Shutdown();
    VOP_free(m_block);
  }
  MotionData* motion = nullptr;

 private:
  unsigned char* m_block = nullptr;
};

LevelStreamResource Record(const char* name, const char* type) {
  LevelStreamResource resource;
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId(type);
  return resource;
}
void Id(LevelStreamResource& record, uint32_t field, const char* name) {
  record.fields.push_back(LevelStreamWords(field, kIdKind, {LevelStreamId(name)}));
}
LevelStreamResource Transition(const char* name, const char* event, const char* target) {
  LevelStreamResource record = Record(name, "SOBStateTransitionType");
  Id(record, Field::Transition::kTarget, target);
  record.fields.push_back(LevelStreamText(Field::Transition::kEvent, event));
  return record;
}

// The definition "Door": Swinging (initial) plays the track once and, at its end,
// sends "Opened", which leads to Open; "Stop" leads there too before the end. Open
// plays nothing. The track itself is given to Swinging once the records are read.
std::vector<LevelStreamResource> DoorRecords() {
  std::vector<LevelStreamResource> records;
  records.push_back(Transition("Opened_T", "Opened", "Open"));
  records.push_back(Transition("Stop_T", "Stop", "Open"));
  LevelStreamResource swinging = Record("Swinging", "SOBStateType");
  swinging.fields.push_back(LevelStreamWords(Field::State::kInitial, kIntKind, {1}));
  swinging.fields.push_back(LevelStreamWords(Field::State::kMotionEndMode, kIdKind, {Field::kEndModeLabels[0]}));
  Id(swinging, Field::State::kEndEvent, "Opened");
  Id(swinging, Field::State::kTransition, "Opened_T");
  Id(swinging, Field::State::kTransition, "Stop_T");
  records.push_back(swinging);
  records.push_back(Record("Open", "SOBStateType"));
  LevelStreamResource door = Record("Door", "SmartObjectType");
  door.fields.push_back(LevelStreamText(Field::Definition::kName, "Door"));
  Id(door, Field::Definition::kState, "Swinging");
  Id(door, Field::Definition::kState, "Open");
  records.push_back(door);
  return records;
}

class SpawnSmartObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    g_restarting = false;
    kestrel::game::g_services.restoringCheckpoint = [] { return g_restarting; };
    kestrel::game::g_services.clearRestoringCheckpoint = [] { g_restarting = false; };
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    SmartObject::Manager::InitClass();
    SpawnSmartObject::InitClass();
    Factory()->OnAssetsLoaded();
  }
  void TearDown() override {
    PlacedTriggers::Shutdown();
    Factory()->OnShutdown();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    SmartObject::Manager::Shutdown();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  static ISimNodeConstructor* Factory() { return CSimNodeFactory::FindConstructor(SmartObject::Factory::kTypeId); }

  // The door's records and the placed objects of "scriptobject" lines (NAME CLASS X Y
  // Z HEADING FIELD=KIND:VALUE...), read and made as a level load makes them; the
  // door's moving state gets the track.
  void Load(const std::vector<std::string>& lines) {
    kestrel::tools::LevelStreamDescription description;
    description.resources = DoorRecords();
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    objects_.Unload();
    for (const std::string& line : lines) objects_.AddLine(line);
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    SmartObject::Manager::Init();
    door_ = SmartObject::Manager::GetDefinitionHandler()->GetDefinition(LevelStreamId("Door"));
    ASSERT_NE(door_, nullptr);
    door_->GetState(0)->properties.motion = track_.motion;
    PlacedTriggers::CreateScriptObjects();
  }
  static BSObject* Object(const std::string& name) {
    for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
      if (std::string((*t)->GetName()) == name) return (*t)->GetBSObject();
    }
    return nullptr;
  }
  static SpawnSmartObject* Spawner() { return SpawnSmartObject::Of(Object("Spawner")); }
  static std::string State() { return Spawner() != nullptr ? Spawner()->GetStateName() : "none"; }
  static int Live() { return SmartObject::Factory::GetPool().GetUsed(); }
  static SmartObject::Instance* TheInstance() {
    std::vector<SmartObject::Instance*>* list = SmartObject::Manager::GetInstancesPtr();
    return list != nullptr && list->size() == 1 ? list->front() : nullptr;
  }
  // One frame of the track: the motion node's update, as the scene runs it.
  static void PlayFrame(SmartObject::Instance& instance) {
    if (MotionDataSceneNode* node = instance.GetMotionNode()) {
      node->BeginUpdate(1.0f);
    } else if (auto* parent = dynamic_cast<MotionDataSceneNode*>(instance.GetParent())) {
      parent->BeginUpdate(1.0f);
    }
  }

  Track track_;
  SmartObject::Definition* door_ = nullptr;
  testsupport::PlacedObjectsData objects_;
  SCoreGameSettings* savedCore_ = nullptr;
  kestrel::test::SavedHooks<kestrel::game::Services> hooks_{kestrel::game::g_services};
};

const std::string kActive = "Spawner SmartObject 5 6 0 0 0x6E167DD5=text:Door 0x3543808E=int:1";
const std::string kWaiting = "Spawner SmartObject 5 6 0 0 0x6E167DD5=text:Door";

TEST_F(SpawnSmartObjectTest, AStartActiveSpawnerMakesItsInstanceAtLevelStartAtItsPlace) {
  Load({kActive});
  EXPECT_EQ(State(), "Inactive");
  EXPECT_EQ(Live(), 0);
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  EXPECT_EQ(State(), "Empty");
  ASSERT_EQ(Live(), 1);
  SmartObject::Instance* door = TheInstance();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetSpawner(), Spawner());
  EXPECT_EQ(door->GetTrigger(), Object("Spawner")->GetTrigger());
  EXPECT_EQ(door->GetDefinition(), door_);
  EXPECT_EQ(door->GetState(), door_->GetState(0));
  EXPECT_FLOAT_EQ(door->GetPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(door->GetPosition().y, 6.0f);
}

TEST_F(SpawnSmartObjectTest, ASpawnerThatDoesNotStartActiveWaitsForTheActivateMessageAndSpawnsOnce) {
  Load({kWaiting});
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  EXPECT_EQ(State(), "Ready");
  EXPECT_EQ(Live(), 0);
  for (int message = 0; message < 2; ++message) {
    BSObjectTriggerEvent(Object("Spawner"), static_cast<int>(ScriptMessage::kActivate), nullptr, nullptr);
    EXPECT_EQ(State(), "Empty") << message;
    EXPECT_EQ(Live(), 1) << message;
  }
}

TEST_F(SpawnSmartObjectTest, ASpawnerWithoutADefinitionNameReachesEmptyMakingNothing) {
  for (const char* line : {"Spawner SmartObject 5 6 0 0 0x3543808E=int:1",
                           "Spawner SmartObject 5 6 0 0 0x3543808E=int:1 0x6E167DD5=text:"}) {
    TearDown();
    SetUp();
    Load({line});
    TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
    EXPECT_EQ(State(), "Empty") << line;
    EXPECT_EQ(Live(), 0) << line;
  }
}

TEST_F(SpawnSmartObjectTest, AStateWithAMotionCarriesTheInstanceAlongItsTrackFrameByFrame) {
  Load({kActive});
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  SmartObject::Instance* door = TheInstance();
  ASSERT_NE(door, nullptr);
  MotionDataSceneNode* node = door->GetMotionNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(door->GetParent(), node);
  EXPECT_EQ(node->GetMotionPlayer().GetMotion(), track_.motion);
  EXPECT_EQ(node->GetMotionPlayer().GetMode(), MotionDataPlayer::Once);
  EXPECT_EQ(node->GetMotionPlayer().GetMethod(), MotionDataPlayer::CatmullRom);
  for (int frame = 1; frame <= kTrackFrames; ++frame) {
    PlayFrame(*door);
    EXPECT_NEAR(door->GetPosition().x, 5.0f + static_cast<float>(frame), 1e-4f) << frame;
    EXPECT_FLOAT_EQ(door->GetPosition().y, 6.0f) << frame;
  }
}

TEST_F(SpawnSmartObjectTest, TheTracksEndSendsTheStatesEndEventAndTheInstanceStaysWhereTheTrackLeftIt) {
  Load({kActive});
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  SmartObject::Instance* door = TheInstance();
  ASSERT_NE(door, nullptr);
  MotionDataSceneNode* node = door->GetMotionNode();
  for (int frame = 1; frame < kTrackFrames; ++frame) PlayFrame(*door);
  EXPECT_EQ(door->GetState(), door_->GetState(0));
  // The last frame ends the track: the end event moves the door to Open, and the node,
  // forgotten, still carries it.
  PlayFrame(*door);
  EXPECT_EQ(door->GetMotionNode(), nullptr);
  EXPECT_EQ(door->GetState(), door_->GetState(1));
  EXPECT_EQ(door->GetParent(), node);
  // The node goes on its next update; the door keeps its place.
  PlayFrame(*door);
  EXPECT_NE(door->GetParent(), node);
  EXPECT_NEAR(door->GetPosition().x, 5.0f + kTrackFrames, 1e-4f);
  CDestructorQueue::Reset();
  EXPECT_NEAR(door->GetPosition().x, 5.0f + kTrackFrames, 1e-4f);
}

TEST_F(SpawnSmartObjectTest, AStateWithoutAMotionLetsTheMotionNodeGoWhereTheInstanceStands) {
  Load({kActive});
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  SmartObject::Instance* door = TheInstance();
  ASSERT_NE(door, nullptr);
  MotionDataSceneNode* node = door->GetMotionNode();
  for (int frame = 0; frame < 3; ++frame) PlayFrame(*door);
  SimpleEvent stop(LevelStreamId("Stop"));
  door->HandleEventOrMessage(stop);
  EXPECT_EQ(door->GetState(), door_->GetState(1));
  EXPECT_EQ(door->GetMotionNode(), nullptr);
  EXPECT_NE(door->GetParent(), node);
  EXPECT_NEAR(door->GetPosition().x, 8.0f, 1e-4f);
}

// A restart from the checkpoint makes no instance at level start; the restore makes it
// again through the spawner, in its saved state (with that state's proximity tracking)
// and at its saved place on the track.
TEST_F(SpawnSmartObjectTest, ACheckpointMakesTheInstanceAgainThroughItsSpawner) {
  struct Case {
    int frames;   // played before the checkpoint
    bool moving;  // at the track's end the ended node still carries the door
  } cases[] = {{4, true}, {kTrackFrames, false}, {kTrackFrames + 1, false}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Load({kActive});
    TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
    SmartObject::Instance* door = TheInstance();
    ASSERT_NE(door, nullptr);
    for (int frame = 0; frame < c.frames; ++frame) PlayFrame(*door);
    const CVector3 place = door->GetPosition();
    const int stateIndex = door_->IndexOf(door->GetState());
    CheckpointMgr::GetSingleton()->StoreCheckpoint();

    // The level restarts from the checkpoint: the instances go, the spawner starts
    // again and makes nothing.
    g_restarting = true;
    Factory()->OnReset();
    CDestructorQueue::Reset();
    CScene::g_scene.Reset();
    Spawner()->SetState(&SpawnSmartObject::s_state_Inactive);
    TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
    EXPECT_EQ(State(), "Empty") << c.frames;
    EXPECT_EQ(Live(), 0) << c.frames;

    Spawner()->SetState(&SpawnSmartObject::s_state_Ready);
    ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE) << c.frames;
    EXPECT_EQ(State(), "Empty") << c.frames;
    ASSERT_EQ(Live(), 1) << c.frames;
    door = TheInstance();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetSpawner(), Spawner());
    EXPECT_EQ(door_->IndexOf(door->GetState()), stateIndex) << c.frames;
    ASSERT_EQ(door->GetMotionNode() != nullptr, c.moving) << c.frames;
    // Only a state with a motion tracks the trigger volumes it passes through.
    EXPECT_EQ(door->GetProximityTracker() != nullptr, c.moving) << c.frames;
    if (c.moving) {
      EXPECT_FLOAT_EQ(door->GetMotionNode()->GetMotionPlayer().GetTime(), static_cast<float>(c.frames));
      PlayFrame(*door);
      EXPECT_NEAR(door->GetPosition().x, place.x + 1.0f, 1e-4f);
    } else {
      EXPECT_NEAR(door->GetPosition().x, place.x, 1e-4f);
    }
  }
}

// A message a statement timed before the checkpoint still leads the object on after a
// restore: the door stopped by its timer half a second after the restart.
TEST_F(SpawnSmartObjectTest, ARestoredMessageTimerSendsItsOwnEvent) {
  struct Timers {
    Timers() { ESM::Timer::Init(); }
    ~Timers() { ESM::Timer::Shutdown(); }
  } timers;
  Load({kActive});
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  SmartObject::Instance* door = TheInstance();
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(SmartObject::Action::ExecuteStatement(*door, "MessageOnTimer 0.5,Stop"), 0);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();

  g_restarting = true;
  Factory()->OnReset();
  CDestructorQueue::Reset();
  CScene::g_scene.Reset();
  Spawner()->SetState(&SpawnSmartObject::s_state_Ready);
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  door = TheInstance();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetState(), door_->GetState(0));
  ESM::Timer::UpdateTimers(29.0f);
  EXPECT_EQ(door->GetState(), door_->GetState(0));
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_EQ(door->GetState(), door_->GetState(1));  // Open
}

// A placed volume that writes down the proximity events its object is sent, with the
// node each one carries.
class ProximityGate : public IEventReceiver {
 public:
  static constexpr uint32_t kClassId = NameCrc("ProximityGate");
  struct Heard {
    uint32_t event;
    void* node;
    bool operator==(const Heard&) const = default;
  };
  static bool Create(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
    if (object == nullptr) return true;
    if (message == BSOBJECT_CALLBACK_CREATE) {
      auto* gate = new ProximityGate;
      if (!object->AddStateMachine(gate)) delete gate;
    } else if (IEventReceiver* gate = object->GetStateMachine(0)) {
      object->RemoveStateMachine(gate);
      delete gate;
    }
    return true;
  }
  bool HandleEventOrMessage(IEvent& event) override {
    const BSScriptEvent* script = event.AsBSScriptEvent();
    heard.push_back({event.GetUID(), script != nullptr ? script->GetPayload() : nullptr});
    return true;
  }
  std::vector<Heard> heard;
};

// The door's track runs east from x 5 to 15 through a sphere of radius 2 about x 10:
// its tracker, tested as the proximity update tests it each frame, tells the sphere's
// object that an NPC entered at x 8 and left past x 12, each time with the door.
TEST_F(SpawnSmartObjectTest, AMovingInstanceEntersAndLeavesTheTriggerVolumesOnItsTrack) {
  BSObjectClassInfo gateClass(ProximityGate::kClassId, &ProximityGate::Create, BSObject::kScriptObject);
  Load({kActive, "Gate ProximityGate 10 6 0 0 VolumeShape=int:0 VolumeRadius=float:2"});
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  SmartObject::Instance* door = TheInstance();
  ASSERT_NE(door, nullptr);
  ASSERT_NE(door->GetProximityTracker(), nullptr);
  ASSERT_NE(Object("Gate"), nullptr);
  auto* gate = static_cast<ProximityGate*>(Object("Gate")->GetStateMachine(0));
  ASSERT_NE(gate, nullptr);
  gate->heard.clear();  // the level's start
  door->BeginUpdate(1.0f);
  UpdateProximityTriggerStatus();
  EXPECT_TRUE(gate->heard.empty());
  using Heard = ProximityGate::Heard;
  void* node = static_cast<SceneNode*>(door);
  const std::vector<Heard> entered = {{ScriptEvent::kNpcEnter, node}};
  const std::vector<Heard> enteredAndLeft = {{ScriptEvent::kNpcEnter, node}, {ScriptEvent::kNpcLeave, node}};
  for (int frame = 1; frame < kTrackFrames; ++frame) {
    PlayFrame(*door);
    UpdateProximityTriggerStatus();
    const float x = door->GetPosition().x;
    EXPECT_EQ(gate->heard, x < 8.0f ? std::vector<Heard>{} : x <= 12.0f ? entered : enteredAndLeft) << "x " << x;
  }
}

}  // namespace spawn_smart_object_test
