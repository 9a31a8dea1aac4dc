#pragma once
// The context-sensitive action trigger: a placed volume that offers each local player
// standing inside it an action prompt (open a door, plant a charge) while it is
// enabled; using the prompt sends the trigger's messages to its groups, and so does
// "Activate" from a script, without a player. Up to four local players, each known by
// his controller index. A one-shot trigger goes deaf after its first use. Checkpoints
// keep its state, the one-shot flag and who is shown or known to be inside. Main
// thread only.
//
// States: "Listening" (parent of "Disabled" and "Enabled"), "Deaf".

#include <cstdint>

#include "ai/squads/ObjectivePointFields.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/LSMContextBase.h"

class IAvatarContext;

class CSATrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("CSATrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  static constexpr int kMaxPlayers = 4;

  // Property fields.
  static constexpr uint32_t kOneShotField = LogicTriggerField::kOneShot;
  static constexpr uint32_t kStartEnabledField = LogicTriggerField::kStartEnabled;
  static constexpr uint32_t kTextIdField = NameCrc("CSA_Alias");  // integer: the prompt text's string id
  static constexpr uint32_t kFallbackTextField = 0xDC83BD88;  // text: used when the string tables lack it
  static constexpr uint32_t kOverrideTextField = 0x6C02BE35;  // text: used instead for kOverriddenTextId
  static constexpr uint32_t kOverriddenTextId = 0xC60B5AF9;
  static constexpr uint32_t kPromptTypeField = NameCrc("Type");  // enumeration: the prompt's action type
  static constexpr uint32_t kMessagesField = 0x50305C0E;  // list: message ids sent on use
  static constexpr uint32_t kGroupsField = AI::ObjectivePointField::kIncludeGroups;  // list: the groups that receive them

  static const State s_state_Listening;
  static const State s_state_Disabled;
  static const State s_state_Enabled;
  static const State s_state_Deaf;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's callback: creates the trigger of a script object in Disabled, hearing
  // "Enable" at once when it starts enabled, or destroys it.
  static void CSATriggerCreateObject(BSObject* object, bool create);
  static CSATrigger* Of(BSObject* object);
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  explicit CSATrigger(BSObject* object);
  ~CSATrigger() override;

  // Event 96 reads the checkpoint first; every event then goes to the state machine.
  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;

  // 0 Listening, 1 Disabled, 2 Enabled, 3 Deaf; -1 for none.
  int GetStateIndex() const;
  bool IsOneShot() const { return m_oneShot; }
  // The players shown the prompt, and those known to be inside without it, by
  // controller index; null for none.
  IAvatarContext* GetInformed(int index) const { return m_informed[index]; }
  IAvatarContext* GetRemembered(int index) const { return m_remembered[index]; }
  // The prompt's text: the localised text, its override, or the fallback field.
  const char* PromptText() const;

 private:
  static int SlotOf(const IAvatarContext& player);

  void RememberPlayer(IAvatarContext* player);
  void ForgetPlayer(IAvatarContext* player);
  void InformPlayer(IAvatarContext* player);
  void DisinformPlayer(IAvatarContext* player);
  void InformAllRememberedPlayers();
  void DisinformAllPlayers();
  void SendMessages();
  void ReadCheckpoint();

  static CSATrigger& Self(IContext& context) { return static_cast<CSATrigger&>(context); }
  static bool Guard_IsOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_RememberPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ForgetPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_RememberAndInformThePlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisinformPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Activate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_NonPlayerActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Enter_Enabled(IContext& context, const IEvent& event, const Transition& transition);
  static void Exit_Enabled(IContext& context, const IEvent& event, const Transition& transition);
  static void Enter_Deaf(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_disabledTransitions[];
  static const Transition s_enabledTransitions[];

  bool m_oneShot = false;
  bool m_listening = true;  // a receiver of EventReceivers until it goes deaf
  IAvatarContext* m_informed[kMaxPlayers] = {};
  IAvatarContext* m_remembered[kMaxPlayers] = {};
};
