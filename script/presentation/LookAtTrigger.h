#pragma once
// The placed look-at target (class "LookAtTarget"): once the level has started and
// while it is active, the trigger offers its own position to the player's cinematic
// look-at controller, keyed by the trigger's groups, and notes when the player has
// looked at it. Its state and that used flag are checkpointed; a restored trigger
// that is active offers its target again at the level-started message. Main thread
// only.
//
// States: "Listening" (the parent of) "Uninitialized", "Inactive" and "Active", and
// the final "Deaf".

#include <cstdint>
#include <optional>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "player/control/LookAtController.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class LookAtTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("LookAtTarget");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Listening;
  static const State s_state_Uninitialized;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_Deaf;

  static void InitClass();
  static bool LookAtTriggerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static LookAtTrigger* Of(BSObject* object);

  explicit LookAtTrigger(BSObject* object);
  ~LookAtTrigger() override;

  // Event 96 reads the trigger's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // The target offered to the look-at controller; null before the level has started.
  CinematicTools::LookAtTriggerTarget* GetTarget() { return m_target ? &*m_target : nullptr; }
  bool IsUsed() const { return m_used; }

 private:
  void WithdrawTarget();
  void ReadCheckpoint();

  static LookAtTrigger& Self(IContext& context) { return static_cast<LookAtTrigger&>(context); }
  static void Action_Setup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PostLevelStartSetup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDeactivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_RestoreState(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisablePermanently(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_uninitializedTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  std::optional<CinematicTools::LookAtTriggerTarget> m_target;
  bool m_used = false;
};
