#pragma once
// The level designer's general-purpose volume trigger (class "BasicTrigger"): the
// player or an NPC entering or leaving its placed volume sends the message ids of one
// of its four lists to every group of its "Group" list. It starts enabled or disabled
// (field 0x3543808e), is switched by "Enable" and "Disable", shut off for good by
// 0x7cbb21c1, fires every time or only once (field 0x6672b460), and with field
// 0xd6942629 ignores entering objects that share none of its groups. Whether the
// player stands inside is tracked in every state but the final one, so enabling the
// trigger with the player inside can fire at once. Checkpoints keep its state and
// that flag. Main thread only.
//
// States: "ActiveState", "InactiveState", "SentMessages" (passed through on firing: its
// enter callback moves on to ActiveState, or to the final state for a one-shot
// trigger, before the firing transition's action sends the messages) and
// "PermanentlyDeactivatedState".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class BasicTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "BasicTrigger" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("BasicTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // Property fields.
  static constexpr uint32_t kStartEnabledField = LogicTriggerField::kStartEnabled;
  static constexpr uint32_t kSameGroupOnlyField = 0xD6942629;
  static constexpr uint32_t kOneShotField = LogicTriggerField::kOneShot;
  static constexpr uint32_t kPlayerEnterField = NameCrc("OnPlayerEnter");
  static constexpr uint32_t kPlayerExitField = NameCrc("OnPlayerExit");
  static constexpr uint32_t kNpcEnterField = 0x300737B0;
  static constexpr uint32_t kNpcExitField = 0x30D5BA97;

  // The event the trigger sends itself on entering SentMessages.
  static constexpr uint32_t kTransitionEvent = 0x896C77D0;

  static const State s_state_ActiveState;
  static const State s_state_InactiveState;
  static const State s_state_SentMessages;
  static const State s_state_PermanentlyDeactivatedState;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's callback: creates the trigger of a script object (message 0) or
  // destroys it (message 1). False only when the trigger cannot be allocated.
  static bool CreateBasicTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static BasicTrigger* Of(BSObject* object);

  // Starts in ActiveState or InactiveState by the start-enabled field.
  explicit BasicTrigger(BSObject* object);
  ~BasicTrigger() override;

  // Event 96 reads the trigger's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  // Fires the restore event with the command at the trigger's script object; the
  // event reads the record.
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  bool IsPlayerInside() const { return m_playerInside; }
  // 0 ActiveState, 1 InactiveState, 2 SentMessages, 3 PermanentlyDeactivatedState;
  // -1 for none.
  int GetStateIndex() const;

 private:
  void ReadCheckpoint();
  // Sends the list field's message ids to the "Group" list, naming the triggering
  // event's sender and data.
  void SendList(uint32_t listField, const IEvent& event);
  bool GroupTestPasses(const IEvent& event) const;
  bool ListHasEntries(uint32_t listField) const;

  static BasicTrigger& Self(IContext& context) { return static_cast<BasicTrigger&>(context); }

  static bool Guard_PlayerEnterActivates(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_PlayerEnterDoesNotActivate(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_PlayerExitActivates(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_PlayerExitDoesNotActivate(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_NPCEnterActivates(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_NPCExitActivates(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_CanActivatePlayerInside(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_CanActivatePlayerOutside(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition);

  static void Action_PlacePlayerInside(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlacePlayerOutside(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SendPlayerEnterMessage(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SendPlayerExitMessage(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SendNPCEnterMessage(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SendNPCExitMessage(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Transition(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_activeTransitions[];
  static const Transition s_sentMessagesTransitions[];
  static const Transition s_inactiveTransitions[];

  bool m_playerInside = false;
};
