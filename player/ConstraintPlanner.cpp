/*
 * Keeps the one static planner, which counts physics steps between Start and Stop.
 */
#include "player/ConstraintPlanner.h"

namespace AirDrop {

namespace {
constinit ConstraintPlanner s_planner;
}

void ConstraintPlanner::InitClass() {}
ConstraintPlanner* ConstraintPlanner::Instance() { return &s_planner; }

void ConstraintPlanner::Start(IEventReceiver* receiver) {
  m_receiver = receiver;
  m_stopped = false;
  m_updates = 0;
}

void ConstraintPlanner::Stop() {
  if (m_stopped) return;
  m_receiver = nullptr;
  m_lastEvent = nullptr;
  m_stopped = true;
}

void ConstraintPlanner::Update(float) {
  if (m_stopped) return;
  ++m_updates;
  // StoreEvent keeps only the event's address, so the event must live until this line forgets it.
  m_lastEvent = nullptr;
}

}  // namespace AirDrop
