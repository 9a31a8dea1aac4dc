#pragma once
// The placed trigger that asks for another level (class "SwitchLevelTrigger"): the
// player walking in while it is active writes the record's level id as the settings'
// next level and asks the game flow for a level change. Built on the object-oriented
// state machine: a root carrying the record, with the sub-states "ActiveState" and
// "InactiveState"; the permanent disable moves it to InactiveState for good. The root
// names no script object, so it hears only messages to everybody (group 0) besides the
// events fired at its object. Not checkpointed. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/CState.h"
#include "script/triggers/TriggerStateIds.h"
#include "scriptobjects/BSObjectClassInfo.h"

class BSObject;
class TriggerObject;

class SwitchLevelTrigger : public ESM::CState {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("SwitchLevelTrigger");
  static constexpr uint32_t kActiveStateId = TriggerStateId::kActive;
  static constexpr uint32_t kInactiveStateId = TriggerStateId::kInactive;

  class ActiveState : public ESM::CState {
    CORE_CLASS_ALLOCATION(0)

   public:
    explicit ActiveState(SwitchLevelTrigger& root) : m_root(root) {}
    uint32_t GetCRC() override { return kActiveStateId; }
    void RegisterEventHandlers() override;
    bool OnPlayerEnter(IEvent& event);

   private:
    SwitchLevelTrigger& m_root;
  };

  class InactiveState : public ESM::CState {
    CORE_CLASS_ALLOCATION(0)

   public:
    uint32_t GetCRC() override { return kInactiveStateId; }
    void RegisterEventHandlers() override {}
  };

  // Start-up: registers the script class.
  static void InitClass();
  // The class's callback: builds the trigger of a script object in ActiveState
  // (message 0) or destroys it (message 1). False only when it cannot be allocated.
  static bool CreateSwitchLevelTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static SwitchLevelTrigger* Of(BSObject* object);

  explicit SwitchLevelTrigger(const TriggerObject* trigger);
  ~SwitchLevelTrigger() override;

  uint32_t GetCRC() override { return kClassId; }
  void OnInit() override;
  void RegisterEventHandlers() override;
  // The active sub-state's name.
  const char* GetStateName() const override;
  bool OnDisablePermanently(IEvent& event);

  const TriggerObject* GetTrigger() const { return m_trigger; }

 private:
  const TriggerObject* m_trigger = nullptr;  // the record's trigger; not owned
  ActiveState m_active;
  InactiveState m_inactive;
};
