#pragma once
// The player's first-person weapon models: one a weapon the player holds, with the
// definition it was made from, the state flags its script keeps (ready, idle,
// lowered, reloading, and the rifle-grenade flags), whether it is equipped and sighted,
// its clip and reserve, and the script object its script runs on (the player's state
// machine sends it the lower, raise and action events). Class lifecycle steps run by
// start-up, the level load, restart and shutdown; the class keeps no class-wide state,
// so each step has nothing to create, clear or free. Main thread.

#include <cstdint>

class BSObject;
struct WeaponProperties;

class PlayerWeaponObject {
 public:
  // State flags.
  static constexpr uint32_t kReadyFlag = 0x08;      // its script is idle and takes a new action
  static constexpr uint32_t kIdleFlag = 0x10;       // idle and free (no action running)
  static constexpr uint32_t kLoweredFlag = 0x20;    // lowered out of view
  static constexpr uint32_t kReloadingFlag = 0x80;  // a reload runs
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

  // The player-weapon definition of the id. Player weapons are first-person models
  // this program does not load, so no id has one: null.
  static const WeaponProperties* FindDefinition(uint32_t weaponId);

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
  void SetEquipped(bool equipped) { m_equipped = equipped; }
  bool GetIronSights() const { return m_ironSights; }
  void SetIronSights(bool on) { m_ironSights = on; }
  // The rifle grenade: being fitted, and fitted and ready to fire.
  bool IsAttachingGrenade() const { return m_attachingGrenade; }
  void SetAttachingGrenade(bool attaching) { m_attachingGrenade = attaching; }
  bool IsGrenadeReady() const { return m_grenadeReady; }
  void SetGrenadeReady(bool ready) { m_grenadeReady = ready; }
  void SetAmmo(int clip, int reserve) {
    m_clip = clip;
    m_reserve = reserve;
  }
  void SetClipSize(int size) { m_clipSize = size; }
  // A reload can refill the clip: it is not full and the reserve holds rounds.
  bool IsOkToReload() const { return m_clip < m_clipSize && m_reserve > 0; }
  // Seen through a sniper scope (not iron sights) while aiming.
  bool HasSniperScope() const { return m_sniperScope; }
  void SetSniperScope(bool scope) { m_sniperScope = scope; }
  int GetClip() const { return m_clip; }
  int GetReserve() const { return m_reserve; }
  BSObject* GetScriptObject() const { return m_scriptObject; }
  void SetScriptObject(BSObject* object) { m_scriptObject = object; }
  // Fires the script event at the model's script object (nothing without one).
  void TriggerScriptEvent(int event, void* data);

  static void InitClass();
  static void Startup();
  static void Restart();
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
};
