#pragma once
// A placed trigger that offers the player a weapon lying in the level (class
// "PlayerWeaponTrigger"). At level load it drops a pickup of its weapon (50 rounds) at
// its placement. While the local player stands in its volume it offers a swap prompt;
// using it gives the player the trigger's weapon and takes it in hand, and the trigger
// from then on offers the weapon the player had in hand. A player who already holds the
// trigger's weapon in hand makes it go inactive instead. Like the level's simple
// triggers it sends message lists when a player enters or leaves and on event 82, is
// switched by the activate and deactivate messages when deactivatable, may act only
// once, and then keeps its on/off state in checkpoints. Main thread only.
//
// Built on the object-oriented state machine: a root carrying the record, with the
// sub-states "ActiveState" and "InactiveState"; the permanent disable moves it to
// InactiveState for good.

#include <cstdint>
#include <memory>

#include "core/NameCrc.h"
#include "game/CState.h"
#include "game/ICheckpointable.h"
#include "objects/CSAEntry.h"
#include "script/triggers/BasicTrigger.h"
#include "script/triggers/LogicTriggerFields.h"
#include "script/triggers/TriggerStateIds.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class BSObject;
class TriggerObject;
namespace propertydata {
class FlexProp;
}

class PlayerWeaponTrigger : public ESM::CState {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("PlayerWeaponTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  static constexpr uint32_t kActiveStateId = TriggerStateId::kActive;
  static constexpr uint32_t kInactiveStateId = TriggerStateId::kInactive;

  // Property fields.
  static constexpr uint32_t kWeaponField = LogicTriggerField::kOfferedWeapon;
  static constexpr uint32_t kDeactivatableField = LogicTriggerField::kWeaponDeactivatable;
  static constexpr uint32_t kOneShotField = PlacedTriggerField::kOneShot;
  static constexpr uint32_t kEnterMessagesField = BasicTrigger::kPlayerEnterField;  // list
  static constexpr uint32_t kLeaveMessagesField = BasicTrigger::kPlayerExitField;  // list
  // The list sent on event 82, named after the message.
  static constexpr uint32_t kActivateMessagesField = ScriptMessage::kOnActivate;
  static constexpr uint32_t kLeaveOnDeactivateField = LogicTriggerField::kWeaponLeaveOnDeactivate;
  static constexpr uint32_t kEnterOnActivateField = LogicTriggerField::kWeaponEnterOnActivate;

  // Event 82: send the activation messages.
  static constexpr uint32_t kActivateEvent = 82;
  // The rounds of the pickup the trigger drops and of a weapon it gives.
  static constexpr int kRounds = 50;
  // The swap prompt: priority, icon and string id (and the name the diagnostic shows).
  static constexpr uint32_t kPromptPriority = 8;
  static constexpr uint32_t kPromptIcon = CSAEntry::kDroppedWeaponIcon;
  static constexpr uint32_t kPromptText = 0x9D6A46C2;

  class ActiveState : public ESM::CState {
    CORE_CLASS_ALLOCATION(0)

   public:
    explicit ActiveState(PlayerWeaponTrigger& root) : m_root(root) {}
    uint32_t GetCRC() override { return kActiveStateId; }
    void RegisterEventHandlers() override;
    bool OnPlayerEnter(IEvent& event);
    bool OnPlayerExit(IEvent& event);
    bool OnChildDestroy(IEvent& event);
    bool OnActivate(IEvent& event);
    bool OnCSAActivate(IEvent& event);
    bool OnDeactivateMessage(IEvent& event);

   private:
    PlayerWeaponTrigger& m_root;
  };

  class InactiveState : public ESM::CState {
    CORE_CLASS_ALLOCATION(0)

   public:
    explicit InactiveState(PlayerWeaponTrigger& root) : m_root(root) {}
    uint32_t GetCRC() override { return kInactiveStateId; }
    void RegisterEventHandlers() override;
    bool OnPlayerEnter(IEvent& event);
    bool OnPlayerExit(IEvent& event);
    bool OnChildDestroy(IEvent& event);
    bool OnActivateMessage(IEvent& event);

   private:
    PlayerWeaponTrigger& m_root;
  };

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's callback: builds the trigger of a script object in ActiveState and
  // drops its pickup (message 0), or destroys it (message 1). False only when it
  // cannot be allocated.
  static bool CreatePlayerWeaponTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static PlayerWeaponTrigger* Of(BSObject* object);

  PlayerWeaponTrigger(BSObject* object, TriggerObject* trigger);
  ~PlayerWeaponTrigger() override;

  uint32_t GetCRC() override { return kClassId; }
  void OnInit() override;
  void RegisterEventHandlers() override;
  BSObject* GetBSObject() const override { return m_object; }
  // The active sub-state's name.
  const char* GetStateName() const override;
  bool OnDisablePermanently(IEvent& event);

  uint32_t GetWeapon() const { return m_weapon; }
  bool IsPlayerInside() const { return m_playerInside; }
  bool IsEnabled() const { return m_enabled; }
  // The prompt's id: the trigger's script object.
  int32_t GetPromptId() const;

 private:
  class SavedState;

  const propertydata::FlexProp& GetProperty() const;
  bool GetBool(uint32_t field) const;
  // Sends the list's messages to the trigger's groups with the event's sender and data;
  // whether the list had any.
  bool SendList(uint32_t listField, const IEvent& event);
  // The local player has a model of the trigger's weapon and holds it.
  bool PlayerHasWeaponInHand() const;
  void DropPickup();
  void AddPrompt();
  void RemovePrompt();

  BSObject* m_object = nullptr;          // the placed object's script object; not owned
  TriggerObject* m_trigger = nullptr;  // the placed object; not owned
  bool m_enabled = true;
  bool m_playerInside = false;
  uint32_t m_weapon = 0;
  ActiveState m_active;
  InactiveState m_inactive;
  // Only a deactivatable or once-only trigger has a state worth a checkpoint.
  std::unique_ptr<SavedState> m_saved;
};
