/*
 * Turns world coordinates into map coordinates by copying all three components unchanged, through
 * one shared object that holds no state.
 */
#include "ui/OverheadMap.h"

#include "core/CVector3.h"

OverheadMap* OverheadMap::GetSingleton() {
  static constinit OverheadMap s_map;
  return &s_map;
}

void OverheadMap::Startup() {}
void OverheadMap::Shutdown() {}

void OverheadMap::GetMapCoord(const CVector3& world, CVector3& map) const { map.Set(world.x, world.y, world.z); }

void OverheadMap::GetMapDirection(const CVector3& world, CVector3& map) const { map.Set(world.x, world.y, world.z); }
