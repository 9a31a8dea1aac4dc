#pragma once
// The live objects of a game-object pool as tests walk them: every slot in pool order,
// the free ones (and those under construction) skipped.

#include <cstdint>
#include <vector>

#include "scene/GameObjectFactory.h"

namespace testsupport {

// The live objects of the pool, in pool order.
inline std::vector<IGameObject*> LiveObjects(const GameObjectFactory& pool) {
  std::vector<IGameObject*> objects;
  GameObjectFactory::Cursor cursor = pool.Begin();
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    if (IGameObject* object = cursor.Header()->object) objects.push_back(object);
  }
  return objects;
}

// The first live object of the pool; null when none lives.
inline IGameObject* FirstLiveObject(const GameObjectFactory& pool) {
  GameObjectFactory::Cursor cursor = pool.Begin();
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    if (IGameObject* object = cursor.Header()->object) return object;
  }
  return nullptr;
}

}  // namespace testsupport
