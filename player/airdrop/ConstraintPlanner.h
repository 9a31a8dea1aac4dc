#pragma once
// The parachute drop's constraint planner. Started by the player's controlled fall
// with the state that hears its events, it keeps the fall believable and on target:
// it owns the constraints that steer the fall (player/airdrop/IConstraint.h), steps them with
// each physics step, gathers the push they ask for, hooks the input manager so that
// every stick value read is filtered against them, and answers the player's
// per-frame question of how much drift to add and how much of his own steering to
// keep. Stopped on landing, when the fall is left, at a restart and at shutdown: it
// keeps no constraint once stopped. The list holds at most 32 constraints; a 33rd is
// refused with a message. Main thread.

#include <cstdint>

#include "core/CVector3.h"

class IEventReceiver;
class IHookInput;

namespace AirDrop {

class HavokUpdateEvent;
class IConstraint;
class ParachuteFilterXaxisEvent;
class ParachuteFilterYaxisEvent;
class QueryParachuteInputEvent;

// The drop zone the player steers for and the line he falls along.
struct DropZoneData {
  float accelerationFactor = 0.0f;  // the cylinder's push, in g
  float cylinderEndHeight = 0.0f;   // metres above the drop zone where the cylinder ends
  float cylinderRadius = 0.0f;      // metres
  CVector3 position{0.0f, 0.0f, 0.0f};
  CVector3 start{0.0f, 0.0f, 0.0f};  // the player's position when the controlled fall began
  CVector3 target{0.0f, 0.0f, 0.0f};
  CVector3 startToTarget{0.0f, 0.0f, 0.0f};
};

// A critically damped ramp from a current value towards a target over a duration.
struct EaseRamp {
  float output = 0.0f;
  float elapsed = 0.0f;
  float duration = 0.0f;
  float current = 0.0f;
  float target = 0.0f;
  float smoothingTime = 0.0f;
  float smoothingVelocity = 0.0f;
};

class ConstraintPlanner {
 public:
  static constexpr int kMaxConstraints = 32;
  // The push velocity's horizontal components are kept within this.
  static constexpr float kMaxHorizontalPush = 0.2f;
  // The stick's input ids the hook filters.
  static constexpr uint16_t kInputStickX = 0x51;
  static constexpr uint16_t kInputStickY = 0x52;

  // Makes the planner (once) and registers the drop zone point's class.
  static void InitClass();
  // Never null.
  static ConstraintPlanner* Instance();

  // Runs with the receiver hearing its events: the terminal-velocity constraint is
  // added and the input hook installed.
  void Start(IEventReceiver* receiver);
  // Every constraint deleted, the hook removed, every value back to rest; nothing when
  // stopped.
  void Stop();
  bool IsStopped() const { return m_stopped; }
  IEventReceiver* GetReceiver() const { return m_receiver; }

  // One physics step of dt seconds (the player's state machine stored its event
  // first): every constraint's Update in list order, a constraint may delete itself
  // or another; the easing; the hit-ground event while the landed flag is set.
  void StoreEvent(HavokUpdateEvent* event) { m_event = event; }
  HavokUpdateEvent* GetCurrentEvent() const { return m_event; }
  void Update(float dt);
  int GetNumUpdates() const { return m_updates; }

  void HandleQueryParachuteInput(QueryParachuteInputEvent& event);
  void FilterParachuteControl(ParachuteFilterXaxisEvent& event);
  void FilterParachuteControl(ParachuteFilterYaxisEvent& event);

  // Lists the constraint (once); false, with a message, when the list is full.
  bool Add(IConstraint* constraint);
  bool Contains(const IConstraint* constraint) const;
  int GetNumConstraints() const { return m_count; }
  IConstraint* GetConstraint(int index) const { return index >= 0 && index < m_count ? m_list[index] : nullptr; }
  // Unlists and deletes the constraint (ending its ease-out first).
  void Delete(IConstraint* constraint);
  // Starts an ease-out for the constraint; null ends the running one.
  void SetEaseOutConstraint(IConstraint* constraint);
  IConstraint* GetEaseOutConstraint() const { return m_easeOutConstraint; }
  bool IsAnyThresholdTrue() const;

  DropZoneData& GetDropZone() { return m_dropZone; }
  const DropZoneData& GetDropZone() const { return m_dropZone; }
  CVector3& GetPushVelocity() { return m_pushVelocity; }
  float GetEaseOutOutput() const { return m_easeOut.output; }
  float GetEaseInOutput() const { return m_easeIn.output; }
  bool IsEaseInRunning() const { return m_easeInRunning; }
  bool IsInputPresent() const { return m_inputPresent; }
  void SetInputPresent(bool present) { m_inputPresent = present; }
  bool IsLanded() const { return m_landed; }
  void SetLanded() { m_landed = true; }
  // The planner's input hook while it runs; null when stopped.
  IHookInput* GetHook() const { return m_hook; }

 private:
  void UnlinkAt(int index);
  void EndEaseOut();
  void StartEaseIn();
  void UpdateEaseOut(float dt);
  void UpdateEaseIn(float dt);
  void UnHookPadInput();
  void SetToStoppedState();
  void ClampPush();

  DropZoneData m_dropZone;
  HavokUpdateEvent* m_event = nullptr;
  IConstraint* m_list[kMaxConstraints] = {};
  int m_count = 0;
  // The index of the constraint Update runs now; a deletion at or before it steps back.
  int m_walkIndex = -1;
  IEventReceiver* m_receiver = nullptr;
  EaseRamp m_easeOut{1.0f};
  IConstraint* m_easeOutConstraint = nullptr;
  float m_lastRawX = 0.0f;
  float m_lastRawY = 0.0f;
  EaseRamp m_easeIn;
  bool m_easeInRunning = false;
  bool m_easeInStarted = false;
  bool m_inputPresent = false;
  CVector3 m_pushVelocity{0.0f, 0.0f, 0.0f};
  IHookInput* m_hook = nullptr;
  bool m_landed = false;
  bool m_stopped = true;
  int m_updates = 0;
};

}  // namespace AirDrop
