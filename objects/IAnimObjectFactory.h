#pragma once
// The factory of animated objects (soldiers, avatar bodies, player weapon models),
// built from the object definitions of the level. No definition record type is
// registered, so the factory has no definitions: AllocateObject makes nothing
// (null), and the level start, restart and shutdown steps have no pools to touch.

#include <cstdint>

class CAnimObject;
class BSObject;

class IAnimObjectFactory {
 public:
  static void InitClass();
  // Never null.
  static IAnimObjectFactory* GetSingleton();

  // Level start, restart and end.
  void Init();
  void Reset();
  void Shutdown();

  // A new animated object built from the definition with that CRC, or null.
  CAnimObject* AllocateObject(uint32_t definitionCrc, int objectClass, BSObject* scriptObject);
  // Hands an object back; null is ignored.
  void ReleaseObject(CAnimObject* object);
};
