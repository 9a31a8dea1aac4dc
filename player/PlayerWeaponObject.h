#pragma once
// The player's first-person weapon models: one a weapon the player holds, with the
// definition it was made from, the state flags its script keeps (ready, idle,
// lowered, reloading, and the rifle-grenade flags), whether it is equipped and sighted,
// its clip and reserve, and the script object its script runs on (the player's state
// machine sends it the lower, raise and action events). Class lifecycle steps run by
// start-up, the level load, restart and shutdown; the class-wide state is the handler
// of the level's weapon records. Main thread.

#include <cstdint>

#include "player/PlayerWeaponObjectExtension.h"
#include "scene/ISubject.h"

class BSObject;
class CWeapon;
class SceneNode;
namespace ResourceManager {
class PlayerWeaponHandler;
struct PlayerWeaponDefStruct;
}  // namespace ResourceManager

class PlayerWeaponObject {
 public:
  // State flags.
  static constexpr uint32_t kReadyFlag = 0x08;      // its script is idle and takes a new action
  static constexpr uint32_t kIdleFlag = 0x10;       // idle and free (no action running)
  static constexpr uint32_t kLoweredFlag = 0x20;    // lowered out of view
  static constexpr uint32_t kReloadingFlag = 0x80;  // a reload runs
  static constexpr uint32_t kZoomFlag = 0x02;       // the player zooms only while it is set
  // Definitions the player's state machine knows by id.
  static constexpr uint32_t kParachuteDefinition = 0x942683F1;
  static constexpr uint32_t kScopedRifle = 0x04FCDE02;
  static constexpr uint32_t kNoSightsDefinition = 0x6D3C2D50;
  // The weapon type of the hand grenade.
  static constexpr uint32_t kHandGrenadeType = 0xED497BEA;

  // A model of the definition and weapon type, with the field of view it zooms to.
  PlayerWeaponObject(uint32_t definitionCrc, uint32_t weaponTypeCrc, float zoomFov);
  PlayerWeaponObject(const PlayerWeaponObject&) = delete;
  PlayerWeaponObject& operator=(const PlayerWeaponObject&) = delete;
  // Gives the weapon back to the weapons pool.
  ~PlayerWeaponObject();

  // Binds the model to its record: the type id and the owner; the script its weapon
  // class runs (ordinary guns: "WeaponScript"; other classes get none); the in-world weapon
  // built from the properties of the player weapon (else the enemy weapon) with the
  // type id, in a slot of the weapons pool, holding `weaponArgument` cartridges (the
  // clip filled from them); its weapon class becomes the model's weapon type. With no
  // properties or no free slot the model has no weapon. Clears state flags 0x04, 0x40
  // and 0x80.
  void Init(uint32_t typeId, int weaponArgument, SceneNode* owner);
  // The in-world weapon; null when the model has none.
  CWeapon* GetWeapon() const { return m_weapon.Get(); }
  // The record's aiming values: zoom kind (0 cannot aim, 2 iron sights, 3 a
  // magnifying scope), zoom step and limits (degrees), whether a scope overlay shows.
  int GetZoomKind() const { return m_zoomKind; }
  void SetZoomKind(int kind) { m_zoomKind = kind; }
  float GetZoomStep() const { return m_zoomStep; }
  float GetMinimumZoomFOV() const { return m_minimumZoomFov; }
  float GetMaximumZoomFOV() const { return m_maximumZoomFov; }
  bool HasAimOverlay() const { return m_hasAimOverlay; }
  void SetZoomFOV(float fov) { m_zoomFov = fov; }
  // The record's sniper scope, or a fitted modifier's.
  bool HasSniperScopeAttached() const;
  SceneNode* GetOwner() const { return m_owner; }
  // Fires the weapon: its shoot type (CWeapon::EWeaponShootType) and shot count.
  void Shoot(int shootType, int shotCount);
  // Points the weapon along the owner's view: the camera's position is where shots
  // leave, its forward direction where they go (the model has no fire-point joint).
  void AimAlongView();
  // Makes the script its weapon class runs (replacing the one it made before).
  void SetupWeaponScript();
  // The pointer aiming of this model's shots.
  PlayerWeaponObjectExtension& GetExtension() { return m_extension; }

  // The level's "PlayerWeaponType" record with the name id; null for none.
  static ResourceManager::PlayerWeaponDefStruct* FindDefinition(uint32_t weaponId);
  // The handler of the level's "PlayerWeaponType" records (made by InitClass).
  static ResourceManager::PlayerWeaponHandler* sPlayerWeaponHandler;

  static constexpr int kAnimFolderSize = 32;  // 31 characters and the terminator

  uint32_t GetDefinitionCrc() const { return m_definitionCrc; }
  // The model's animation-graph state file: its name (a longer name is cut to 31
  // characters), the CRC-32 of the name and of the name followed by "Hands" (the arms'
  // state file for this weapon).
  void SetAnimFolder(const char* folder);
  const char* GetAnimFolder() const { return m_animFolder; }
  // Drawn with the fixed 35-degree view angle in bin 34.
  bool HasFixedViewAngle() const { return m_fixedViewAngle != 0; }
  void SetFixedViewAngle(bool fixed) { m_fixedViewAngle = fixed ? 1 : 0; }
  uint32_t GetFolderId() const { return m_folderId; }
  uint32_t GetHandsFolderId() const { return m_handsFolderId; }
  uint32_t GetWeaponTypeCrc() const { return m_weaponTypeCrc; }
  float GetZoomFOV() const { return m_zoomFov; }
  uint32_t GetStateFlags() const { return m_stateFlags; }
  bool HasStateFlag(uint32_t mask) const { return (m_stateFlags & mask) != 0; }
  void SetStateFlags(uint32_t mask) { m_stateFlags |= mask; }
  void ClearStateFlags(uint32_t mask) { m_stateFlags &= ~mask; }
  bool IsEquipped() const { return m_equipped; }
  // Also the weapon's equipped bit.
  void SetEquipped(bool equipped);
  bool GetIronSights() const { return m_ironSights; }
  void SetIronSights(bool on) { m_ironSights = on; }
  // The rifle grenade: being fitted, and fitted and ready to fire.
  bool IsAttachingGrenade() const { return m_attachingGrenade; }
  void SetAttachingGrenade(bool attaching) { m_attachingGrenade = attaching; }
  bool IsGrenadeReady() const { return m_grenadeReady; }
  void SetGrenadeReady(bool ready) { m_grenadeReady = ready; }
  // The clip and reserve: the weapon's, or the model's own while it has no weapon.
  void SetAmmo(int clip, int reserve);
  void SetClipSize(int size) { m_clipSize = size; }
  // A reload can refill the clip: it is not full, the reserve holds rounds and the
  // weapon does not reload only when empty with rounds in the clip.
  bool IsOkToReload() const;
  // The end of a reload: the weapon's clip refilled from its reserve (full with
  // infinite ammunition).
  void DoneReloading();
  // Seen through a sniper scope (not iron sights) while aiming.
  bool HasSniperScope() const { return m_sniperScope; }
  void SetSniperScope(bool scope) { m_sniperScope = scope; }
  int GetClip() const;
  int GetReserve() const;
  BSObject* GetScriptObject() const { return m_scriptObject; }
  void SetScriptObject(BSObject* object) { m_scriptObject = object; }
  // Fires the script event at the model's script object (nothing without one).
  void TriggerScriptEvent(int event, void* data);

  // Start-up: makes the record handler and registers it for "PlayerWeaponType".
  static void InitClass();
  static void Startup();
  static void Restart();
  // Level end: destroys the level's definitions.
  static void Shutdown();

  // The hooks around render bins 34 (the first-person weapon, arms and legs) and 35
  // (their translucent parts and effects), installed by the scene's draw for every
  // view. Before bin 34 the depth buffer is cleared, so the first-person models are
  // never hidden by the world, and both bins draw with the weapon's own projection: the
  // view player's field of view (35 degrees for a model with the fixed view angle in
  // bin 34) times the tuning's weapon view-angle factor. After each bin the camera
  // takes the player's field of view again. Nothing changes in the front end's shell
  // level or in a view that is not a local player's.
  static void InitPlayerWeaponRenderBin(void* argument);
  static void CleanupPlayerWeaponRenderBin(void* argument);
  static void InitPlayerWeaponCardRenderBin(void* argument);
  static void CleanupPlayerWeaponCardRenderBin(void* argument);

 private:
  uint32_t m_definitionCrc;
  uint32_t m_weaponTypeCrc;
  float m_zoomFov;
  uint32_t m_stateFlags = kReadyFlag | kIdleFlag;
  bool m_equipped = false;
  bool m_ironSights = false;
  bool m_attachingGrenade = false;
  bool m_grenadeReady = false;
  int m_clip = 0;
  int m_reserve = 0;
  int m_clipSize = 0;
  bool m_sniperScope = false;
  BSObject* m_scriptObject = nullptr;
  char m_animFolder[kAnimFolderSize] = {};
  uint32_t m_folderId = 0;
  uint32_t m_handsFolderId = 0;
  uint8_t m_fixedViewAngle = 0;
  SceneNode* m_owner = nullptr;
  int m_zoomKind = 0;
  float m_zoomStep = 0.0f;
  float m_minimumZoomFov = 0.0f;
  float m_maximumZoomFov = 0.0f;
  bool m_hasAimOverlay = false;
  bool m_ownsScript = false;  // the script object is the weapon script made for it
  PlayerWeaponObjectExtension m_extension{this};
  WeakPtr<CWeapon, 12> m_weapon;
};
