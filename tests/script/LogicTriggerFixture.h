#pragma once
// The test bench of the level's logic objects and level-flow triggers: records placed
// as the level writer writes them ("NAME CLASS [FIELD=KIND:VALUE ...]", at the origin),
// their script objects made as a level makes them, a listener of two groups that logs
// each message it hears, the script timers advanced frame by frame, and a fresh
// checkpoint manager with a fresh container of dropped items (a trigger that drops a
// pickup makes the container, which then takes its part in every checkpoint).
// Everything changed is put back at the end.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/SCoreGameSettings.h"
#include "game/Timer.h"
#include "objects/DumpObjects.h"
#include "script/triggers/LogicTriggerClasses.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace logic_trigger_test {

// The core settings block the tests attach: console records hold its address, so it
// lives in the program image.
inline SCoreGameSettings g_logicCore;

// The listener's groups, as level data names them.
constexpr uint32_t kWatchers = 0x7A7C;
constexpr uint32_t kOthers = 0x0E7E;

// Hears the two groups; logs each message a script object sent, with its data word (a
// signed 32-bit value when the message carries one, else 0). The tests' own messages
// (from no one) are not logged.
class Listener : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    const BSMessageEvent* message = event.AsBSMessageEvent();
    if (message == nullptr || message->GetSender() == nullptr) return false;
    const void* data = message->GetPayload();
    heard.push_back(event.GetUID());
    data_.push_back(data != nullptr ? *static_cast<const int32_t*>(data) : 0);
    return true;
  }
  int GetNumBroadcastGroups() const override { return 2; }
  uint32_t GetBroadcastGroup(int index) const override { return index == 0 ? kWatchers : kOthers; }
  size_t Count(uint32_t message) const {
    size_t count = 0;
    for (uint32_t id : heard) count += id == message ? 1 : 0;
    return count;
  }
  std::vector<uint32_t> heard;
  std::vector<int32_t> data_;
};

class LogicTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&g_logicCore), 0, sizeof g_logicCore);
    g_GameSettings.AttachCoreSettings(&g_logicCore);
    g_logicCore.TotalReset();
    CDumpObjectContainer::Destroy();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    CDumpObjectContainer::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    InitLogicTriggerClasses();
    ESM::Timer::Init();
    EventReceivers::Add(listener_);
  }
  void TearDown() override {
    EventReceivers::Remove(listener_);
    ResetProximityManagement();
    PlacedTriggers::Shutdown();
    ESM::Timer::Shutdown();
    CDumpObjectContainer::Destroy();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }

  // Each line "NAME CLASS [FIELD=KIND:VALUE ...]" places a record at the origin, a
  // sphere of radius 2; the script objects are made and hear the level-start event.
  void Place(const std::vector<std::string>& lines) {
    objects_.Unload();
    for (const std::string& line : lines) {
      std::vector<std::string> words;
      std::string word;
      for (std::istringstream in(line); in >> word;) words.push_back(word);
      std::vector<std::string> rest = {"0", "0", "0", "0", "VolumeShape=int:0", "VolumeRadius=float:2"};
      rest.insert(rest.end(), words.begin() + 2, words.end());
      objects_.Add(words[0], words[1], rest);
    }
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    MakeScriptObjects();
  }
  // Made afresh, as a level start or restart makes them.
  static void MakeScriptObjects() {
    PlacedTriggers::CreateScriptObjects();
    for (int i = 0; i < PlacedTriggers::GetNumTriggers(); ++i) Fire(i, ScriptEvent::kLevelStart);
  }
  static BSObject* Object(int index) { return GetTrigger(index) != nullptr ? GetTrigger(index)->GetBSObject() : nullptr; }
  static std::string State(int index) {
    const IEventReceiver* machine = Object(index) != nullptr ? Object(index)->GetStateMachine(0) : nullptr;
    const char* name = machine != nullptr ? machine->GetStateName() : nullptr;
    return name != nullptr ? name : "none";
  }
  static void Fire(int index, uint32_t event) { BSObjectTriggerEvent(Object(index), static_cast<int>(event), nullptr, nullptr); }
  // A message to the group (0: everybody) from no one.
  static void Message(uint32_t message, uint32_t group) {
    BSSendMessageToGroup(group, message, nullptr, nullptr, nullptr, nullptr);
  }
  static void Frames(int count) {
    for (int i = 0; i < count; ++i) ESM::Timer::UpdateTimers(1.0f);
  }
  static CheckpointMgr& Checkpoints() { return *CheckpointMgr::GetSingleton(); }

  Listener listener_;
  SCoreGameSettings* savedCore_ = nullptr;
  testsupport::PlacedObjectsData objects_;
};

}  // namespace logic_trigger_test
