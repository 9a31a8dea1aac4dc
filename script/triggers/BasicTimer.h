#pragma once
// The level's timer (classes "BasicTimer" and key 0x2FF6A87B): once started it waits
// its duration, then sends its end messages to its end groups; it runs a number of
// extra cycles, then stops, or goes deaf for good when one shot. It may show its time
// on the local player's HUD timer. Time is counted in frames of 1/59.94 s by a script
// timer (game/Timer.h). Checkpoints keep its state, its cycles and the timer's
// remaining frames. Main thread only.
//
// States: "Listening" (the parent of) "Uninitialized", "Stopped" and "Started", and the
// final "Deaf".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class BasicTimer : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "BasicTimer" (its CRC-32), also its restore handler id, and the
  // second key the class answers to.
  static constexpr uint32_t kClassId = NameCrc("BasicTimer");
  static constexpr uint32_t kSecondClassKey = 0x2FF6A87B;
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Listening;
  static const State s_state_Uninitialized;
  static const State s_state_Stopped;
  static const State s_state_Started;
  static const State s_state_Deaf;

  // Start-up: registers both class keys and the restore handler.
  static void InitClass();
  // The class's callback: creates the timer of a script object (message 0) or
  // destroys it (message 1). False only when the timer cannot be allocated.
  static bool BasicTimerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static BasicTimer* Of(BSObject* object);

  // Uninitialized until the level-start event sets it up.
  explicit BasicTimer(BSObject* object);
  ~BasicTimer() override;

  // Event 96 reads the timer's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  float GetDuration() const { return m_duration; }
  int32_t GetCycles() const { return m_cycles; }
  int32_t GetRepeatCount() const { return m_repeatCount; }
  const ESM::Timer& GetFrameTimer() const { return m_timer; }

 private:
  void Setup();
  void Start();
  void Stop();
  void CheckForComplete();
  // Arms the frame timer for one cycle.
  void Arm(float frames);
  void AddHudTimer();
  void SendEndMessages();
  void FinishCycle();
  void ReadCheckpoint();

  static BasicTimer& Self(IContext& context) { return static_cast<BasicTimer&>(context); }
  static void Action_Reset(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Setup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Start(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Stop(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_CheckForComplete(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PostLevelStartSetup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisablePermanently(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_uninitializedTransitions[];
  static const Transition s_stoppedTransitions[];
  static const Transition s_startedTransitions[];

  float m_duration = 0.0f;  // seconds
  int32_t m_cycles = 0;
  int32_t m_repeatCount = 0;
  ESM::Timer m_timer;
};
