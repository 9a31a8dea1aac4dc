#include "world/StaticCollisionDefinition.h"

namespace Physics::StaticObject {

void CollisionDefinition::InitClass() {}
void CollisionDefinition::Shutdown() {}

}  // namespace Physics::StaticObject
