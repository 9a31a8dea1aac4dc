#pragma once
// The volume that closes part of the AI's area network (where a door is blocked or a
// bridge destroyed): started, it switches off every path-finding area whose bounds
// overlap its box, sphere or capsule around the trigger's position, so path searches
// avoid them. Stopped, the areas are worked out again from scratch by the smart-object
// pass, which ends by asking every volume still started ("DisableAStar") to close its
// areas again. The phantom of the overlap test lives only inside one call. Main thread.
//
// States: "Listening" (the parent of) "Inactive" and "Active", and the final "Deaf".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class AStarDisable : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The class key level data names it by, and "AStarDisable", the name level sources
  // use; the first is also its restore handler id.
  static constexpr uint32_t kClassId = 0x17D0180E;
  static constexpr uint32_t kNamedClassId = NameCrc("AStarDisable");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Listening;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_Deaf;

  // Start-up: registers both class keys and the restore handler.
  static void InitClass();
  // The class's callback: creates the volume of a script object (message 0) or
  // destroys it (message 1).
  static bool AStarDisableManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static AStarDisable* Of(BSObject* object);

  // Active or Inactive by the start field, without callbacks: a volume that starts
  // Active closes its areas at the first smart-object pass.
  explicit AStarDisable(BSObject* object);
  ~AStarDisable() override;

  // Event 96 reads the volume's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

 private:
  void DisableAStarAreas();
  void ReadCheckpoint();

  static AStarDisable& Self(IContext& context) { return static_cast<AStarDisable&>(context); }
  static void Action_Start(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Stop(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_GoDeaf(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
};
