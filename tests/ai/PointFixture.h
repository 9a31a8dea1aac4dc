#pragma once
// A test's placed script objects: the rigs of rig lines of a level source read from a
// stream, and the points of its "scriptobject" lines as its property data, made by the trigger table
// as the scripting system does and started by the level-start event. The checkpoint
// manager, the point classes and the mounted-gun definitions are there for the test's
// time.

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ai/rigs/ICSPoint.h"
#include "ai/rigs/MMGManager.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/rigs/PlayerICSPoint.h"
#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/Timer.h"
#include "scene/CScene.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/ai/RigFixture.h"
#include "tests/support/PlacedObjectsData.h"

namespace navtest {

// A receiver filed under broadcast groups that logs what reaches it.
class GroupListener : public EventLogReceiver {
 public:
  explicit GroupListener(std::vector<uint32_t> groups) : m_groups(std::move(groups)) {}
  int GetNumBroadcastGroups() const override { return static_cast<int>(m_groups.size()); }
  uint32_t GetBroadcastGroup(int index) const override { return m_groups[static_cast<size_t>(index)]; }

 private:
  std::vector<uint32_t> m_groups;
};

// The core settings the checkpoints write into: in the program image, which console
// addresses may name.
inline SCoreGameSettings g_pointCore;

class PointFixture : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    std::memset(static_cast<void*>(&g_pointCore), 0, sizeof g_pointCore);
    g_GameSettings.AttachCoreSettings(&g_pointCore);
    g_pointCore.TotalReset();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    AI::RuntimeRig::MMGManager::InitClass();
    AI::RuntimeRig::ICSPoint::InitClass();
    AI::RuntimeRig::MMGPoint::InitClass();
    CinematicTools::PlayerICSPoint::InitClass();
    PlacedTriggers::InitClass();
    ESM::Timer::Init();
    ASSERT_TRUE(Import(Floor()));
  }
  void TearDown() override {
    PlacedTriggers::Shutdown();
    AI::RuntimeRig::MMGManager::Shutdown();
    ESM::Timer::Shutdown();
    CScene::g_scene.Reset();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(nullptr);
    RigFixture::TearDown();
  }

  // The records of the rig lines and the streamed records given, and the property
  // records given and those of the "scriptobject" lines (NAME CLASS X Y Z HEADING
  // FIELD=KIND:VALUE...) as the level's property data; the points are made and started.
  void LoadPoints(const std::vector<std::string>& rigLines, const std::vector<std::string>& objectLines,
                  const std::vector<kestrel::tools::PropertyRecordSource>& more = {},
                  const std::vector<kestrel::tools::LevelStreamResource>& streamed = {}) {
    objects_.Unload();
    for (const kestrel::tools::PropertyRecordSource& record : more) objects_.Add(record);
    for (const std::string& line : objectLines) objects_.AddLine(line);
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    LoadRigs(rigLines, streamed);
    PlacedTriggers::CreateScriptObjects();
    TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  }

  static TriggerObject* Trigger(const std::string& name) {
    for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
      if (std::string((*t)->GetName()) == name) return *t;
    }
    return nullptr;
  }
  static AI::RuntimeRig::ICSPoint* Ics(const std::string& name) {
    TriggerObject* trigger = Trigger(name);
    return AI::RuntimeRig::ICSPoint::Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
  }
  static AI::RuntimeRig::MMGPoint* Mmg(const std::string& name) {
    TriggerObject* trigger = Trigger(name);
    return AI::RuntimeRig::MMGPoint::Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
  }
  static CinematicTools::PlayerICSPoint* Pics(const std::string& name) {
    TriggerObject* trigger = Trigger(name);
    return CinematicTools::PlayerICSPoint::Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
  }
  // Sends a script event to the trigger's script object.
  static void Fire(const std::string& name, uint32_t event, void* data = nullptr) {
    TriggerObject* trigger = Trigger(name);
    ASSERT_NE(trigger, nullptr) << name;
    BSObjectTriggerEvent(trigger->GetBSObject(), static_cast<int>(event), data, nullptr);
  }
  // Hands an event straight to the point's state machine (a rig's events).
  static void Tell(IEventReceiver* receiver, IEvent& event) {
    ASSERT_NE(receiver, nullptr);
    receiver->HandleEventOrMessage(event);
  }

  testsupport::PlacedObjectsData objects_;
};

}  // namespace navtest
