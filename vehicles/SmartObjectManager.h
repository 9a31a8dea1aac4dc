#pragma once
// Smart objects: placed or spawned objects with data-driven states (doors, switches,
// destructible props, a soldier's parachute). The manager owns the definition handler
// (vehicles/SmartObjectDefinition.h, registered at InitClass for the whole run) and the
// list of live instances; the factory makes instances for the sim-node factory (type
// "SmartObject") out of the "SmartObjects" pool. Class lifecycle steps of start-up, the
// level load, restart and shutdown. Main thread only.

#include <cstdint>
#include <vector>

#include "core/NameCrc.h"
#include "scene/GameObjectFactory.h"
#include "scene/CSimNodeFactory.h"

namespace SmartObject {

class DefinitionHandler;
class Instance;

class Manager {
 public:
  // Creates the definition handler (which registers the six record types) and
  // registers the factory.
  static void InitClass();
  // Level load: resolves definitions a short stream left unresolved, builds the
  // definitions' meshes and an empty instance list.
  static void Init();
  // The navigation update: every path-finding area is switched on again, each
  // instance with a body whose state blocks the way switches off the areas under it,
  // in list order, then the change is sent to broadcast group 0.
  static void UpdateInstances();
  // Whether the game loop runs a level's frames (its query state is 2).
  static bool IsLevelInPlay();
  // Level restart: the list empties (the instances go with their pool).
  static void Reset();
  // Level end: the list goes, then every definition.
  static void Shutdown();

  static DefinitionHandler* GetDefinitionHandler();
  static void AddInstance(Instance* instance);
  static void RemoveInstance(Instance* instance);
  static std::vector<Instance*>* GetInstancesPtr();
  // The first instance in list order whose name has the CRC; null when none.
  static Instance* FindSobByName(uint32_t nameCrc);
  // The instance when the pointer is a live one, else null.
  static Instance* FindInstance(const void* pointer);
  // The live instance whose console address the word is (an event's data word), else
  // null; a word that names nothing is never followed.
  static Instance* FindInstanceAt(uint32_t address);
};

class Factory : public ISimNodeConstructor {
 public:
  static constexpr uint32_t kTypeId = NameCrc("SmartObject");
  static constexpr int32_t kPoolSize = 500;

  // A new, uninitialised instance, or null: reported when the pool is full; none
  // during a restart from a checkpoint until the checkpoint's objects restore.
  SceneNode* CreateSimNode(unsigned int objectId) override;
  void OnAssetsLoaded() override;
  void OnShutdown() override;
  void OnReset() override;
  static GameObjectFactory& GetPool();
};

}  // namespace SmartObject
