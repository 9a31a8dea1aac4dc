#pragma once
// The level's counter (class "Counter"): other scripts send it increment and decrement
// messages; every change is announced to its own groups, and when the count equals the
// target of its record exactly it sends its reached messages to its reached groups,
// clears the count and either goes deaf for good or counts on (field "repeat"). A
// change that misses the target shows the record's prompt text on the HUD. Checkpoints
// keep its state, count and target. Main thread only.
//
// States: "Listening" (the parent of) "Disabled" and "Enabled", and the final "Deaf".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class Counter : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "Counter" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("Counter");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Listening;
  static const State s_state_Disabled;
  static const State s_state_Enabled;
  static const State s_state_Deaf;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's callback: creates the counter of a script object (message 0) or
  // destroys it (message 1). False only when the counter cannot be allocated.
  static bool CounterLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static Counter* Of(BSObject* object);

  // Disabled, or Enabled by the start-enabled field; announces its target once.
  explicit Counter(BSObject* object);
  ~Counter() override;

  // Event 96 reads the counter's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  int32_t GetCount() const { return m_count; }
  int32_t GetTarget() const;

 private:
  void Increment();
  void Decrement();
  void CounterRequest();
  // True when the count hit the target (the reached messages went out).
  bool CheckIfReachedTarget();
  void ShowPrompt() const;
  void AnnounceToOwnGroups(uint32_t message, void* data);
  void ReadCheckpoint();

  static Counter& Self(IContext& context) { return static_cast<Counter&>(context); }
  static void Action_Increment(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Decrement(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_CounterRequest(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Reset(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisablePermanently(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_disabledTransitions[];
  static const Transition s_enabledTransitions[];

  int32_t m_count = 0;
  bool m_repeat = false;
  const char* m_promptText = nullptr;  // the level's string table; not owned
};
