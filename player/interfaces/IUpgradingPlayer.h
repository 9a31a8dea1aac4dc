#pragma once
// A local player as a weapon upgrade station sees him: the upgrades he has acquired,
// whether the weapon in his hands may take an upgrade now, and the steps by which a
// station fits one or first brings the weapon the upgrade belongs to into his hands.
// A player's scene node answers this kind (SceneNodeCast<IUpgradingPlayer>); the
// rest of what a station asks (his flags, his prompts, his weapon in hand) goes
// through his avatar context. Main thread.

#include <cstdint>

#include "scene/SceneNodeKind.h"

class CSAEntry;

// What a weapon upgrade station hands the player with his upgrade event; it stays
// valid until the upgrade is fitted.
struct PlayerWeaponUpgrade {
  uint32_t modifierCrc = 0;
  bool detachFirst = false;
  uint32_t messageStringId = 0;  // 0: no message
  bool markWeapon = false;
};

class IUpgradingPlayer {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"IUpgradingPlayer"};
  // The script event that starts fitting an upgrade (its data a PlayerWeaponUpgrade).
  static constexpr uint32_t kUpgradeWeaponEvent = 17;
  // The most upgrades a player acquires (his slots for them).
  static constexpr int kMaxAcquiredModifiers = 8;

  virtual ~IUpgradingPlayer() = default;
  // The upgrades acquired (empty slots not counted), and whether one is.
  virtual int GetNumAcquiredModifiers() const = 0;
  virtual bool HasAcquiredModifier(uint32_t modifierCrc) const = 0;
  // The weapon in his hands takes a new action (true with nothing in his hands).
  virtual bool IsWeaponReady() const = 0;
  // An upgrade is being fitted: weapon switches are refused meanwhile.
  virtual bool IsUpgradeInProgress() const = 0;
  virtual void SetUpgradeInProgress(bool inProgress) = 0;
  // The walk he is asked for (0, 0, 0 stands him still).
  virtual void ObjectMove(float forward, float side, float up) = 0;
  // The weapon in his hands is told the upgrade being fitted to it (its script's
  // attach step names it).
  virtual void SetUpgradeBeingAttached(uint32_t modifierCrc) = 0;
  // The prompt he shows this frame; null for none.
  virtual CSAEntry* GetCSA() = 0;
  // Brings the weapon of the definition into his hands for an upgrade: a carried
  // primary or secondary gun of it is switched to; otherwise he is given it (the one he
  // carries, else a new one with 100 rounds), the gun it replaces is dropped at his feet
  // with its rounds and the same count is added to the new gun's reserve (at most
  // 32767). True when the weapon is in his hands at once (his hands were empty); false
  // when a switch is under way or refused.
  virtual bool BringWeaponForUpgrade(uint32_t weaponId) = 0;
};
