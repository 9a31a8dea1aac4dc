#include "game/Timer.h"

#include "core/MemoryLibrary.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"

namespace ESM {

Timer* g_pTimer = nullptr;
Timer* g_pLast = nullptr;

namespace {

// A due timer's event, kept apart from the timer so that handlers may re-arm,
// cancel or destroy the timer itself.
struct FiredTimer {
  IEventReceiver* receiver;
  uint32_t eventId;
};

// Most passes fire a handful of timers: those fit here without an allocation.
constexpr uint32_t kInlineFired = 16;

void SendTo(IEventReceiver& receiver, uint32_t eventId) {
  SimpleEvent event(eventId);
  receiver.HandleEventOrMessage(event);
}

void ReportNoReceiver(uint32_t eventId) {
  PRINT_string(PRINT_CHANNEL_ALERT, "Timer %08X fired without a receiver: nothing sent\n",
               eventId);
}

}  // namespace

Timer::Timer(const Timer& other)
    : m_time(other.m_time), m_eventId(other.m_eventId), m_receiver(other.m_receiver) {}

Timer::~Timer() { Cancel(); }

void Timer::Append() {
  m_previous = g_pLast;
  m_next = nullptr;
  if (g_pLast != nullptr) {
    g_pLast->m_next = this;
  } else {
    g_pTimer = this;
  }
  g_pLast = this;
  m_armed = 1;
}

void Timer::Unlink() {
  if (m_previous != nullptr) {
    m_previous->m_next = m_next;
  } else {
    g_pTimer = m_next;
  }
  if (m_next != nullptr) {
    m_next->m_previous = m_previous;
  } else {
    g_pLast = m_previous;
  }
  m_next = m_previous = nullptr;
  m_armed = 0;
}

void Timer::Reset(float delay, uint32_t eventId, IEventReceiver* receiver) {
  m_time = delay;
  m_eventId = eventId;
  if (receiver != nullptr) m_receiver = receiver;
  if (delay > 0.0f) {
    if (!m_armed) Append();
    return;
  }
  Cancel();
  Send();  // last: the handler may destroy this timer's owner
}

void Timer::Cancel() {
  if (m_armed) Unlink();
}

void Timer::Send() {
  if (m_receiver == nullptr) {
    ReportNoReceiver(m_eventId);
    return;
  }
  SendTo(*m_receiver, m_eventId);
}

void Timer::Init() { Shutdown(); }

void Timer::Shutdown() {
  while (g_pTimer != nullptr) g_pTimer->Unlink();
}

void Timer::ForgetReceiver(const IEventReceiver& receiver) {
  for (Timer* timer = g_pTimer; timer != nullptr;) {
    Timer* next = timer->m_next;
    if (timer->m_receiver == &receiver) {
      timer->Unlink();
      timer->m_receiver = nullptr;
    }
    timer = next;
  }
}

void Timer::UpdateTimers(float dt) {
  if (g_pTimer == nullptr) return;

  uint32_t due = 0;
  for (Timer* timer = g_pTimer; timer != nullptr; timer = timer->m_next) {
    timer->m_time -= dt;
    if (timer->m_time <= 0.0f) ++due;
  }
  if (due == 0) return;

  FiredTimer inlineFired[kInlineFired];
  FiredTimer* fired = inlineFired;
  uint32_t room = kInlineFired;
  if (due > kInlineFired) {
    void* block = VOP_alloc("ESM::Timer fired", static_cast<int32_t>(due * sizeof(FiredTimer)),
                            MEMFLAG_CLASS_ALIGN);
    if (block != nullptr) {
      fired = static_cast<FiredTimer*>(block);
      room = due;
    } else {
      // The rest stay armed with no time left and fire in the next update.
      PRINT_string(PRINT_CHANNEL_ALERT, "ESM::Timer: %u timers due, %u fire now\n", due, room);
    }
  }

  uint32_t count = 0;
  for (Timer* timer = g_pTimer; timer != nullptr && count < room;) {
    Timer* next = timer->m_next;
    if (timer->m_time <= 0.0f) {
      timer->Unlink();
      if (timer->m_receiver == nullptr) ReportNoReceiver(timer->m_eventId);
      fired[count++] = FiredTimer{timer->m_receiver, timer->m_eventId};
    }
    timer = next;
  }

  // While the events go out, a receiver that is destroyed has its copies cleared.
  EventReceivers::EventList guard;
  guard.count = count;
  guard.first = reinterpret_cast<unsigned char*>(&fired[0].receiver);
  guard.stride = sizeof(FiredTimer);
  EventReceivers::PushEventList(guard);
  for (uint32_t i = 0; i < count; ++i) {
    if (fired[i].receiver != nullptr) SendTo(*fired[i].receiver, fired[i].eventId);
  }
  EventReceivers::PopEventList(guard);

  if (fired != inlineFired) VOP_free(fired);
}

}  // namespace ESM
