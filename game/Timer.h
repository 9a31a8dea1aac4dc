#pragma once
// Script timers: an event sent to a receiver after a delay counted in game ticks
// (1/59.94 s). Timers are plain objects embedded in their owners; an armed timer is
// linked into one global list, in arming order, that the script update advances
// once per simulated frame. Main thread only.

#include <cstdint>

class IEventReceiver;

namespace ESM {

class Timer {
 public:
  // Time 0, id 0, no receiver, not armed.
  Timer() = default;
  // Copies time, id and receiver; the copy is not armed.
  Timer(const Timer& other);
  Timer& operator=(const Timer&) = delete;
  // Unlinks an armed timer.
  ~Timer();

  // Stores the delay (ticks) and the event id, and the receiver when one is given
  // (null keeps the previous one). delay > 0: an unarmed timer is armed at the end of
  // the list; an armed one keeps its place with the new time. delay <= 0: the timer
  // is unlinked and sends at once (the timer may be gone when this returns, if the
  // handler destroyed its owner).
  void Reset(float delay, uint32_t eventId, IEventReceiver* receiver = nullptr);
  // Unlinks and disarms an armed timer; nothing for an unarmed one.
  void Cancel();
  void Remove() { Cancel(); }
  // Hands a SimpleEvent with the event id to the receiver now. A timer without a
  // receiver sends nothing and says so.
  void Send();

  bool IsArmed() const { return m_armed != 0; }
  float GetTimeLeft() const { return m_time; }
  uint32_t GetEventId() const { return m_eventId; }
  IEventReceiver* GetReceiver() const { return m_receiver; }

  // Empties the list (Shutdown).
  static void Init();
  // Disarms and unlinks every timer; no events are sent.
  static void Shutdown();
  // Advances every armed timer by dt ticks. Due timers are unlinked and disarmed
  // first, then their events go out in arming order from copies, so handlers may
  // re-arm, cancel or destroy any timer; a timer re-armed in a handler is advanced
  // again only from the next call. A receiver destroyed during the pass gets none
  // of the events still to go out.
  static void UpdateTimers(float dt);

  // Called by a receiver being destroyed: every armed timer aimed at it is disarmed
  // and loses its receiver.
  static void ForgetReceiver(const IEventReceiver& receiver);

 private:
  void Append();
  void Unlink();

  float m_time = 0.0f;  // ticks left
  uint32_t m_eventId = 0;
  IEventReceiver* m_receiver = nullptr;
  Timer* m_next = nullptr;
  Timer* m_previous = nullptr;
  uint8_t m_armed = 0;
};

// The armed timers, first and last in arming order.
extern Timer* g_pTimer;
extern Timer* g_pLast;

}  // namespace ESM
