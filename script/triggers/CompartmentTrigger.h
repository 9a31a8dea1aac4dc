#pragma once
// The volume that streams one level compartment in ahead of the player (class
// "CompartmentTrigger"): the player walking in while it is enabled, or "Activate", asks
// the world to load the compartment (and to drop the one that held its slot). The
// trigger does not wait for the load and asks again on every entry. Main thread only.
//
// States: "Listening" (the parent of) "Enabled" and "Disabled", and the final "Deaf".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

namespace Compartment {

class CompartmentTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "CompartmentTrigger" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("CompartmentTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Listening;
  static const State s_state_Enabled;
  static const State s_state_Disabled;
  static const State s_state_Deaf;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's callback: creates the trigger of a script object (message 0) or
  // destroys it (message 1).
  static bool CreateCompartmentTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static CompartmentTrigger* Of(BSObject* object);

  // Enabled or Disabled by the start-enabled field, without callbacks.
  explicit CompartmentTrigger(BSObject* object);
  ~CompartmentTrigger() override;

  // Event 96 reads the trigger's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  int32_t GetCompartmentId() const;

 private:
  void ReadCheckpoint();

  static CompartmentTrigger& Self(IContext& context) { return static_cast<CompartmentTrigger&>(context); }
  static void Action_LoadCompartment(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_GoDeaf(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_enabledTransitions[];
  static const Transition s_disabledTransitions[];
};

}  // namespace Compartment
