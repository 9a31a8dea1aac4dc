#pragma once
// A multiplayer player as the match's script classes see it: its class (soldier,
// rifleman, the elimination mode's general) and the class upgrade, the bazooka the
// general takes, the prompts a trigger offers it, and the camera it watches while it
// waits to respawn. The scene node of a multiplayer player answers this kind
// (SceneNodeCast<IMultiplayerPlayer>); what every avatar answers is its avatar context.

#include <cstdint>

#include "scene/SceneNodeKind.h"

class BSObject;
class CSAEntry;
class IAvatarContext;
class Player;
class SceneNode;

class IMultiplayerPlayer {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"IMultiplayerPlayer"};
  // The classes of the player tuning's class blocks; -1 is none (before the first respawn).
  // The resupply icons of a player's view: health, and ammunition (a gear pack, a
  // command post).
  static constexpr uint32_t kHealthResupplyIcon = 0xF3214142;
  static constexpr uint32_t kAmmoResupplyIcon = 0xB28CA9C9;
  // The sound of losing a carried flag; the scavenger hunt's home-point bead has the
  // same id.
  static constexpr uint32_t kFlagLostSound = 0x171F2227;
  static constexpr int32_t kNoClass = -1;
  static constexpr int32_t kClassSoldier = 0;
  static constexpr int32_t kClassRifleman = 3;
  // The general of the elimination mode: no class change or gear pack for him.
  static constexpr int32_t kClassGeneral = 4;

  virtual ~IMultiplayerPlayer() = default;
  // The player's scene node, its avatar context and its own class.
  virtual SceneNode* GetAvatarNode() = 0;
  virtual IAvatarContext& GetAvatarContext() = 0;
  virtual Player* AsPlayer() = 0;
  // The player's side as the scores count it (0 Allied, 1 Axis).
  virtual int GetTeam() const = 0;

  // The class, the one held before becoming the general, and the one-time upgrade.
  virtual int32_t GetCurrentMPClass() const = 0;
  virtual void SetCurrentMPClass(int32_t mpClass, bool rebuild) = 0;
  virtual int32_t GetClassBeforeGeneral() const = 0;
  virtual void SetClassBeforeGeneral(int32_t mpClass) = 0;
  virtual bool IsClassUpgraded() const = 0;
  virtual void UpgradeClass() = 0;

  // The bazooka: whether the player holds it, and taking it from a trigger.
  virtual bool HasBazooka() const = 0;
  virtual void SwitchBazooka(BSObject* trigger) = 0;
  virtual bool IsProne() const = 0;
  // The prompt the player has chosen among those offered; null for none.
  virtual CSAEntry* GetCSA() = 0;
  // The side allowed to take a bomb lying on the ground (the bombers' team).
  virtual void SetBombTeam(int32_t team) = 0;
  // The ground the player stands in, told as a side (0 or 1) or 2 for neutral ground;
  // read back as his own, the enemy's or neutral territory.
  virtual void SetTerritory(int32_t side) = 0;
  virtual int32_t GetTerritory() const = 0;

  // The communicate-intent menu of his view: opened or closed (true when that changed
  // it), and a press of one of the open menu's four directions (0 to 3).
  virtual bool SetCommunicateIntentEnableFlag(bool on) = 0;
  virtual void CommunicateIntent(int direction) = 0;

  // The player died: the fixed camera of index `index` (-1: none) while he waits, and
  // the start of his death sequence.
  virtual void SetStaticCameraInUse(bool inUse, int index) = 0;
  virtual void OnPlayerDied() = 0;
};
