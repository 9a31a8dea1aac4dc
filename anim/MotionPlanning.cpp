#include "anim/MotionPlanning.h"

void MotionPlanning::Init(SoldierAI* agent, const StartWayPoint&, const MiddleWayPointList&, const EndWayPoint&,
                          SoldierAnimationController&) {
  m_agent = agent;
}
