#pragma once
// The face that the multiplayer modes in which players carry something (capture the
// flag, the single-flag modes, the scavenger hunt) show the multiplayer player: may
// he take a flag-like pickup, he took it, he died carrying it. A level has at most
// one such mode; it is the current flag manager from its construction to its
// destruction. Callers test Instance() for null. Main thread.
//
// Capture the flag (script/objectives/ObjectiveCTF.h), the single-flag modes (stolen flag, catch
// me, artillery flag; script/objectives/SingleFlag.h) and the scavenger hunt
// (script/objectives/ObjectiveScavengerHunt.h) are the flag modes a level can place.
// A level without one has Instance() null: touching a flag-like pickup does nothing.

#include <cstdint>

class CStaticObject;
class IAvatarContext;

class ObjectiveFlagManager {
 public:
  // The new manager is the current one.
  ObjectiveFlagManager() { m_pInstance = this; }
  // When it is the current one, no manager is current afterwards (destroying an older
  // manager leaves the newer one current).
  virtual ~ObjectiveFlagManager() {
    if (m_pInstance == this) m_pInstance = nullptr;
  }
  ObjectiveFlagManager(const ObjectiveFlagManager&) = delete;
  ObjectiveFlagManager& operator=(const ObjectiveFlagManager&) = delete;

  // The level's flag mode; null when it has none.
  static ObjectiveFlagManager* Instance() { return m_pInstance; }

  // Whether the avatar may take the pickup of that kind (IAvatarContext's powerup kinds).
  virtual bool CanPickupFlag(int32_t powerupType, IAvatarContext* avatar) = 0;
  // The avatar died carrying a flag or a scavenger item: the mode drops it.
  virtual void PlayerWithFlagDied(IAvatarContext* avatar) = 0;
  // The avatar takes the pickup `object`; with `remove` the touched object goes.
  virtual void FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object, bool remove) = 0;

 private:
  static inline ObjectiveFlagManager* m_pInstance = nullptr;
};
