/*
 * Keeps one constant-initialized instance whose lookup returns null for any point and leaves the
 * point untouched.
 */
#include "ai/PathfinderManager.h"

namespace AI::Pathfinding {

PathfinderManager* PathfinderManager::Instance() {
  static constinit PathfinderManager s_instance;
  return &s_instance;
}

CAreaPathNode* PathfinderManager::GetClosestPointAndPathNode(CVector3&) const { return nullptr; }

}  // namespace AI::Pathfinding
