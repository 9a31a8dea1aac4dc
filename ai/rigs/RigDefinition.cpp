/*
 * Sorts aliases by their side of the rig and limits how many of them a query may use.
 */
#include "ai/rigs/RigDefinition.h"

#include <algorithm>
#include <cmath>

namespace AI::RuntimeRig {

uint32_t AliasDefinition::CalculateAliasDefinitionFlags(const CVector3& position) {
  if (position.x * position.x + position.y * position.y < 0.25f) return Visability::kMiddleCentre;
  // The larger axis decides and a tie goes to the side: (1, 1) gives right, (1, 2) high centre.
  if (std::fabs(position.y) > std::fabs(position.x))
    return position.y > 0.0f ? Visability::kHighCentre : Visability::kBack;
  return position.x < 0.0f ? Visability::kLeft : Visability::kRight;
}

uint32_t RigDefinition::UsableEntries() const {
  return std::min({declaredEntries, entriesAdded, static_cast<uint32_t>(RigAliasQuery::kCapacity)});
}

uint32_t RigDefinition::UsableExits() const {
  return std::min({declaredExits, exitsAdded, static_cast<uint32_t>(RigAliasQuery::kCapacity)});
}

}  // namespace AI::RuntimeRig
