#pragma once
// The placed camera shaker (class "CameraShaker"): the player walking in, or
// "Activate", shakes camera 0 of the scene, rumbles the remote of the player nearest to
// it, can start the full-screen motion blur and plays up to two sounds at its place.
// With weakening on, every full distance step between the shaker and the nearest
// player lowers the rumble effect by one and divides the shake by one more. A one-shot
// shaker goes deaf after its shake. Its state is checkpointed. Main thread only.
//
// States: "Listening" (the parent of) "Enabled" and "Disabled", and the final "Deaf".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class CameraShaker : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("CameraShaker");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  static const State s_state_Listening;
  static const State s_state_Enabled;
  static const State s_state_Disabled;
  static const State s_state_Deaf;

  // The rumble effect and shake magnitude after weakening over a distance.
  struct Strength {
    int effect = 0;
    float magnitude = 0.0f;
  };
  // Every full step of distance lowers the effect by one (never below 0) and divides
  // the magnitude by one more. The caller gives a positive step.
  static Strength Weaken(int effect, float magnitude, float distanceStep, float distance);

  static void InitClass();
  static bool CameraShakerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static CameraShaker* Of(BSObject* object);

  explicit CameraShaker(BSObject* object);
  ~CameraShaker() override;

  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

 private:
  void StartShake();
  void ReadCheckpoint();

  static CameraShaker& Self(IContext& context) { return static_cast<CameraShaker&>(context); }
  static bool Guard_IsOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsRetriggerable(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StartShake(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisablePermanently(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_enabledTransitions[];
  static const Transition s_disabledTransitions[];
};
