/*
 * Both lifecycle steps are empty, so calling either changes nothing.
 */
#include "ai/ObjectAvoidanceMovementStrategy.h"

namespace AI::ObjectAvoidance {

void ObjectAvoidanceMovementStrategy::InitClass() {}
void ObjectAvoidanceMovementStrategy::ResetClass() {}

}  // namespace AI::ObjectAvoidance
