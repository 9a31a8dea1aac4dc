#pragma once
// The sim-node constructor of placed soldiers (type id 0x0E95B93D): a placement's
// name id names the trigger of the soldier to make. Main thread only.

#include <cstdint>
#include <map>

#include "scene/CSimNodeFactory.h"

class TriggerObject;

class SoldierObjectFactory : public ISimNodeConstructor {
 public:
  static constexpr uint32_t kTypeId = 0x0E95B93D;

  // The soldier of the name id's trigger (objects/SpawnNpc.h), or null: reported when the
  // id names no trigger, null also when the soldier is not created now.
  SceneNode* CreateSimNode(unsigned int nameId) override;
  void OnAssetsLoaded() override {}
  // Forgets every definition.
  void OnShutdown() override;

  // Placed soldiers' triggers by name id.
  static std::map<uint32_t, TriggerObject*>& Definitions();
  // Registers g_SoldierObjectFactory as the constructor of its type id, and takes the
  // registration back.
  static void RegisterConstructor();
  static void UnregisterConstructor();
};

extern SoldierObjectFactory g_SoldierObjectFactory;
