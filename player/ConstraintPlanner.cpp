#include "player/ConstraintPlanner.h"

namespace AirDrop {

namespace {
constinit ConstraintPlanner s_planner;
}

void ConstraintPlanner::InitClass() {}
ConstraintPlanner* ConstraintPlanner::Instance() { return &s_planner; }
void ConstraintPlanner::Stop() {}

}  // namespace AirDrop
