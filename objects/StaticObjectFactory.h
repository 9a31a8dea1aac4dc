#pragma once
// The factory of static objects. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

#include <cstdint>

class StaticObjectFactory {
 public:
  static void InitClass();
  static void Init();
  static void Reset();
  static void Shutdown();
  // The pickup type number of an object definition; -1 while no object definitions
  // are loaded (no definition record type is registered).
  static int32_t GetPickupTypeFromDef(uint32_t definitionCrc);
};
