#include "world/CollisionDefinition.h"

namespace Physics::Character {

void CollisionDefinition::InitClass() {}
void CollisionDefinition::ShutdownClass() {}

}  // namespace Physics::Character
