#pragma once
// What the agent's controllers ask of the soldier object an agent drives.

#include "ai/agent/SoldierAI.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "scene/SceneNode.h"

// The soldier object the agent drives; none for no agent or an agent of another object.
inline CSoldierObject* SoldierOf(const SoldierAI* agent) {
  return agent != nullptr ? SceneNodeCast<CSoldierObject>(agent->GetGameObject()) : nullptr;
}

// Whether the weapon fires bullets (projectile kind 1) rather than throwing or launching.
inline bool IsFirearm(const CWeapon& weapon) { return weapon.GetProperties().projectileKind == 1; }
