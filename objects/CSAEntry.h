#pragma once
// A context-sensitive action prompt: a thing in the world (a vehicle, a mounted gun, a
// weapon on the ground, a trigger) offers the player an action while the player is
// near and looking at it. The player keeps the entries offered in its prompt list.
// Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"

class BSObject;

class CSAEntry {
 public:
  static constexpr int kTextLength = 128;
  static constexpr uint32_t kDefaultPriority = 10;
  // Script events a prompt sends its script object.
  static constexpr int kEventPressed = 85;
  static constexpr int kEventReleased = 86;
  static constexpr int kEventLostFocus = 87;
  static constexpr int kEventNotFaced = 88;
  static constexpr int kEventPlayerDied = 89;
  static constexpr int kEventWeaponUpgradeSwap = 91;
  // The prompt of a dropped weapon the player may swap his gun for, and its icon.
  static constexpr int32_t kTypeDroppedWeapon = 9;
  static constexpr uint32_t kDroppedWeaponIcon = 0x16654D3A;
  // The icon of prompt type 11, which the mounted gun's and the bazooka's prompts show
  // too.
  static constexpr uint32_t kGunPromptIcon = 0x3E4467B9;
  // The icon of prompt type 16, the medical kit's, which the player's notice of a kit
  // taken shows too.
  static constexpr uint32_t kMedkitPromptIcon = 0x363787E4;
  static constexpr int32_t kTypeWeaponUpgrade = 18;

  CSAEntry() { Clear(); }
  // The cone angle is the full angle in radians; the owner is set afterwards
  // (SetOwner). Texts past 127 characters are cut.
  CSAEntry(int32_t id, uint32_t priority, const char* text, uint32_t iconId, bool showText, bool facing, int32_t type,
           const CVector3& position, const CVector3& direction, float coneAngle, BSObject* scriptObject);
  CSAEntry(const CSAEntry& other) { CopyFrom(other); }
  CSAEntry& operator=(const CSAEntry& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  // The prompt a script object offers (a placed action trigger, a dropped item): its id
  // names the object (IdOf), its icon follows from its type, it needs no facing and
  // hangs from no node. The player fires ScriptEvent::kPromptUsed at the object when
  // he uses it; the object takes it back with RemoveCSA(IdOf(object)).
  static constexpr uint32_t kScriptPromptPriority = 5;
  static CSAEntry ForScriptObject(BSObject& owner, int32_t type, const char* text, const CVector3& position);
  static int32_t IdOf(const BSObject& owner);

  // A free entry: id 0, priority 10, no cone, facing off, empty text; the position
  // keeps its value.
  void Clear();
  void CopyFrom(const CSAEntry& other);
  void SetOwner(SceneNode* owner) { m_owner = owner; }
  SceneNode* GetOwner() const { return m_owner.Get(); }

  // The HUD icon of a prompt type (0 to 19; 0 outside them).
  static uint32_t CSAGetIconCRC(int32_t type);
  // Prompts of types 11 and 12 tell their script object of a press (85) or release
  // (86) of the action button; with no script object nothing is sent.
  void UpdatePlayerCSAInput(bool pressed) const;
  void NotifyOfLostFocus() const;
  void NotifyOfPlayerDeath() const;
  // A weapon-upgrade prompt (type 18) tells its script object it is no longer faced
  // (88), and of the swap (91) when the player takes the upgrade.
  void NotifyOfPlayerWeaponSwap(bool upgrading) const;
  void NotifyOfNotFaced() const;

  int32_t id = 0;
  uint32_t priority = kDefaultPriority;
  int32_t type = 0;
  uint32_t iconId = 0;
  bool showText = true;
  bool facing = false;
  char text[kTextLength] = {};
  CVector3 position{0.0f, 0.0f, 0.0f};
  CVector3 direction{0.0f, 1.0f, 0.0f};
  float coneCosine = 1.0f;
  BSObject* scriptObject = nullptr;
  bool dirty = false;

 private:
  WeakPtr<SceneNode, 8> m_owner;
};
