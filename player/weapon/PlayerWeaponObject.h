#pragma once
// The player's first-person weapon models: an animated, skinned object built from a
// "PlayerWeaponType" record (player/weapon/PlayerWeaponHandler.h) and tied to the in-world
// weapon that holds its ammunition and fires. The player makes one for each weapon it
// carries; only the equipped one updates its animation, plays animations and is drawn
// (in the first-person render bins 34 and 35, in its player's view only, unless
// hidden). Each frame it aims the weapon: shots leave from the view along its forward
// direction, and the fire-point joint (else the muzzle joint) is where the tracer and
// the flash start. While the weapon's flash lasts it shows its muzzle flash and starts
// the muzzle particles and light; it throws out the shells and clips its script events
// queued; it reloads itself six seconds after being put away; while it is the map in
// its player's hand it shows his position marker on its sheet. It keeps the state flags
// its script shares with the player (ready, idle, lowered, reloading, the rifle-grenade
// flags), its clip and reserve (the weapon's, or its own without one) and the script
// object its weapon class runs. A model made without a record has no skeleton, mesh
// or weapon. Class lifecycle steps run by start-up, the level load, restart and
// shutdown; the class-wide state is the handler of the level's weapon records. Main
// thread.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/PlayerWeaponIds.h"
#include "objects/CAnimObject.h"
#include "objects/StaticObjectTypeFields.h"
#include "player/weapon/PlayerWeaponObjectExtension.h"
#include "player/weapon/WeaponModelScriptCharacter.h"
#include "scene/ISubject.h"

class BSObject;
class Player;
class CAnimLight;
class CSprite;
class IParticleSystem;
namespace MeshActor {
class GameObjectInstance;
}
class CStaticObject;
class CWeapon;
class SceneNode;
namespace ResourceManager {
class PlayerWeaponHandler;
struct PlayerWeaponDefStruct;
}  // namespace ResourceManager

class PlayerWeaponObject : public CAnimObject {
 public:
  // State flags.
  static constexpr uint32_t kSightsRaisedFlag = 0x01;  // the iron sights are raised
  static constexpr uint32_t kZoomFlag = 0x02;          // the player zooms only while it is set
  static constexpr uint32_t kFirePointFlag = 0x04;     // the skeleton has a fire-point (or muzzle) joint
  static constexpr uint32_t kReadyFlag = 0x08;         // its script is idle and takes a new action
  static constexpr uint32_t kIdleFlag = 0x10;          // idle and free (no action running)
  static constexpr uint32_t kLoweredFlag = 0x20;       // lowered out of view: hidden
  static constexpr uint32_t kReloadingFlag = 0x80;     // a reload runs
  // Reload flags: set when a reload or a reload step has finished.
  static constexpr uint8_t kReloadDoneFlag = 0x80;
  // Script events the model handles before its script does.
  static constexpr int kEventEjectClip = 58;
  static constexpr int kEventEjectShell = 59;
  static constexpr int kEventOwner = 60;
  static constexpr int kEventReloadStep = 62;
  static constexpr int kEventFireAllowed = 65;
  static constexpr int kEventDropItem = 67;
  static constexpr int kEventStopFiring = 74;
  // The ejection queue: entries of a frame, and the kinds of a clip and of a shell.
  static constexpr int kShellQueueSize = 8;
  static constexpr uint32_t kQueuedClip = 0x76EFAB43;
  static constexpr uint32_t kQueuedShell = 0;
  // Joints and attach points (CRC-32 of their names): the fire point, the muzzle
  // ("JO_fire") and the ejection port ("JO_shell").
  static constexpr uint32_t kFirePointJoint = 0xF82F5577;
  static constexpr uint32_t kMuzzleJoint = 0x40C0C339;
  static constexpr uint32_t kEjectionPort = 0x1154FB1E;
  // Definitions the player's state machine knows by id.
  static constexpr uint32_t kParachuteDefinition = NameCrc("PlayerParachute");
  static constexpr uint32_t kScopedRifle = PlayerWeaponId::kScopedRifle;
  // The medical kit: it has no sights (taken in hand, it ends aiming).
  static constexpr uint32_t kMedkitDefinition = 0x6D3C2D50;
  // The map item: its sheet's corners (attach points of its skeleton), the static-object
  // type of the player's position marker on it.
  static constexpr uint32_t kMapSheetCorner0 = 0xB3AB5C05;
  static constexpr uint32_t kMapSheetCorner1 = 0x844ABB96;
  static constexpr uint32_t kMapSheetCorner2 = 0xD05F7605;
  static constexpr uint32_t kMapMarkerType = 0x3901F604;
  // What event 67 drops in a multiplayer game (a canteen: pickup kind 1), how much it
  // gives, and how far above the owner and at what scale it appears.
  static constexpr uint32_t kDroppedItemType = StaticObjectTypeField::kCanteenKindName;
  static constexpr int32_t kDroppedItemValue = 20;
  static constexpr int32_t kDroppedItemKind = 1;
  static constexpr float kDroppedItemLift = 2.0f;
  static constexpr float kDroppedItemScale = 2.0f;
  // A put-away model with a clip it can refill reloads after this many seconds.
  static constexpr float kHolsteredReloadSeconds = 6.0f;

  // A model of the definition and weapon type, with the field of view it zooms to.
  PlayerWeaponObject(uint32_t definitionCrc, uint32_t weaponTypeCrc, float zoomFov);
  PlayerWeaponObject(const PlayerWeaponObject&) = delete;
  PlayerWeaponObject& operator=(const PlayerWeaponObject&) = delete;
  // Gives the weapon back to the weapons pool, the script object and the flash go.
  ~PlayerWeaponObject() override;

  // Copies the record's presentation values (folder, zoom, speed factors, muzzle and
  // ejection set-up), makes the muzzle flash object (hidden) and binds the record's
  // skeleton and skinned mesh. A name id without a record binds nothing.
  void InitProperties(uint32_t definitionId);
  // Binds the model to its record: the type id and the owner; the script its weapon
  // class runs (ordinary guns: "WeaponScript"; other classes get none); the in-world
  // weapon built from the properties of the player weapon (else the enemy weapon) with
  // the type id, in a slot of the weapons pool, holding `weaponArgument` cartridges
  // (the clip filled from them), never drawn itself; its weapon class becomes the
  // model's weapon type. With no properties or no free slot the model has no weapon.
  // The model is filed into the first-person bins, in its player's view, and its flash
  // hangs at the muzzle, in bin 35. Clears state flags 0x04, 0x40 and 0x80.
  void Init(uint32_t typeId, int weaponArgument, SceneNode* owner);
  // The scene object's own Init stays callable beside this one.
  using CAnimObject::Init;

  // ---- the scene
  void MarkForDestruction(int frameDelay) override;
  // The player made the model with new: a queued destruction deletes it.
  void Destroy() override;
  void BeginUpdate(float dt) override;
  void PostUpdate(float dt) override;
  // Events 58 to 74 get their own handling first (the .cpp says which); then every
  // event goes to the model's script, except an ejection while the owner aims through
  // a magnifying scope.
  void TriggerScriptEvent(int event, void* data) override;
  static constexpr SceneNodeKind kSceneNodeKind{"PlayerWeaponObject"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : CAnimObject::AsKind(kind);
  }
  bool IsPlayerWeaponOrArms() const override { return true; }
  // The owner as a player; null without an owner or for another owner.
  const Player* GetOwningPlayer() const;
  Player* GetOwningPlayer();
  const IAvatarContext* GetOwningAvatar() const override;

  // The skinned mesh is the record's, shared by every model of the weapon: just before
  // it is drawn the model shows its iron-sight part and hides its hip part while the
  // sights are raised, and each fitted modifier of its weapon shows and hides its
  // parts; just after, the record's default parts are shown again (all others hidden)
  // and the sights' swap is undone.
  void PreMeshDraw(ORVO::Anim::Pose::Mesh& mesh) override;
  void PostMeshDraw(ORVO::Anim::Pose::Mesh& mesh) override;

  // ---- animation
  // Partitions an animation plays on: the mounted gun without its belt (the belt
  // partition enabled too), and its belt alone; any other value plays on the whole
  // skeleton.
  static constexpr int kPartitionMMG = 5;
  static constexpr int kPartitionMMGBelt = 6;
  // The partitions' indices in the choreographer's order.
  static constexpr int kPartitionMMGIndex = 11;
  static constexpr int kPartitionMMGBeltIndex = 12;
  // Plays "<folder>:<name>" on the whole skeleton, or on a partition; 1 (nothing
  // played) when the model is not equipped, else 0 (a missing state is reported and
  // plays nothing). On a partition the model's own state-done callback reports the
  // caller id and the state starts at once (no blend); on the whole skeleton the
  // object's callback does.
  int PlayAnimation(const char* name, int callerId, float blendTime);
  int PlayAnimationOnPartition(const char* name, int callerId, int partition, float blendTime);
  int SetAnimationState(const char* path, int callerId, float blendTime) {
    return SetAnimationState(path, callerId, 0, blendTime);
  }
  int SetAnimationState(const char* path, int callerId, int partition, float blendTime);
  // The class-wide mounted-gun partitions: the belt's joints "JO_ammo_1" to
  // "JO_ammo_19" and the rest of the gun. The first mounted gun's Init binds them to its
  // skeleton; the level's end forgets them.
  static const ORVO::Character::Skeleton::Partition& GetMMGPartition() { return m_partitionMMG; }
  static const ORVO::Character::Skeleton::Partition& GetMMGBeltPartition() { return m_partitionMMGBelt; }
  bool IsMMG() const;
  StateDone& GetPartitionStateDone() { return m_partitionStateDone; }

  // The in-world weapon; null when the model has none.
  CWeapon* GetWeapon() const { return m_weapon.Get(); }
  // The record's aiming values: zoom kind (0 cannot aim, 2 iron sights, 3 a
  // magnifying scope), zoom step and limits (degrees), whether a scope overlay shows.
  static constexpr int kSightsZoom = 2;
  static constexpr int kScopeZoom = 3;
  int GetZoomKind() const { return m_zoomKind; }
  void SetZoomKind(int kind) { m_zoomKind = kind; }
  float GetZoomStep() const { return m_zoomStep; }
  float GetMinimumZoomFOV() const { return m_minimumZoomFov; }
  float GetMaximumZoomFOV() const { return m_maximumZoomFov; }
  bool HasAimOverlay() const { return m_aimOverlay != nullptr; }
  // The scope's overlay and mask sprites (the record's shape files), which the HUD
  // draws while the player aims through the scope; owned. A stored sprite replaces
  // (and destroys) the one before; Free destroys it and leaves none.
  CSprite* GetAimOverlay() const { return m_aimOverlay; }
  CSprite* GetAimMask() const { return m_aimMask; }
  void SetAimOverlay(CSprite* sprite);
  void SetAimMask(CSprite* sprite);
  void FreeAimOverlay() { SetAimOverlay(nullptr); }
  void FreeAimMask() { SetAimMask(nullptr); }
  // Set by the HUD once it has drawn the overlay of a model with a mask, cleared in a
  // frame in which it draws none; the frame's draw and the low-health effects read it.
  bool IsAimMaskShown() const { return m_aimMaskShown; }
  void SetAimMaskShown(bool shown) { m_aimMaskShown = shown; }
  void SetZoomFOV(float fov) { m_zoomFov = fov; }
  // The record's sniper scope, or a fitted modifier's.
  bool HasSniperScopeAttached() const;
  SceneNode* GetOwner() const { return m_owner; }
  // Fires the weapon: its shoot type (CWeapon::EWeaponShootType) and shot count. The
  // model's mesh actor, when it has one, runs its scripted effect; the shot rotation
  // angle falls by the weapon's per-shot rotation.
  void Shoot(int shootType, int shotCount);
  // The angle (radians) the joint-rotation pose modifier turns the magazine joint
  // ("JO_mag") by, about its z axis (axis 2): 0 after Init and after a completed
  // reload, falling by the weapon's per-shot rotation with every shot. The modifier is
  // set up by Init only for a weapon whose per-shot rotation is above 0; every begin
  // update hands it the angle.
  virtual void GetAngleAndAxis(float& angle, int& axis) const;
  float GetShotRotationAngle() const { return m_shotRotationAngle; }
  static constexpr int kShotRotationAxis = 2;
  // Points the weapon along the owner's view: the camera's position is where shots
  // leave, its forward direction where they go.
  void AimAlongView();
  // Makes the script its weapon class runs (replacing the one it made before).
  void SetupWeaponScript();
  // The pointer aiming of this model's shots.
  PlayerWeaponObjectExtension& GetExtension() { return m_extension; }

  // The level's "PlayerWeaponType" record with the name id; null for none.
  static ResourceManager::PlayerWeaponDefStruct* FindDefinition(uint32_t weaponId);
  // The weapon's display name: the localised text of its record's name text id, empty
  // without one. The static form answers for a record's name id, null when there is no
  // such record.
  const char* GetWeaponName() const;
  static const char* GetWeaponName(uint32_t weaponId);
  // The handler of the level's "PlayerWeaponType" records (made by InitClass).
  static ResourceManager::PlayerWeaponHandler* sPlayerWeaponHandler;

  static constexpr int kAnimFolderSize = 32;  // 31 characters and the terminator

  uint32_t GetDefinitionCrc() const { return m_definitionCrc; }
  const ResourceManager::PlayerWeaponDefStruct* GetDefinition() const { return m_definition; }
  // The model's animation-graph state file: its name (a longer name is cut to 31
  // characters), the CRC-32 of the name and of the name followed by "Hands" (the arms'
  // state file for this weapon).
  void SetAnimFolder(const char* folder);
  const char* GetAnimFolder() const { return m_animFolder; }
  // The model's folder; null without a model.
  static const char* AnimFolderOf(const PlayerWeaponObject* model) {
    return model != nullptr ? model->m_animFolder : nullptr;
  }
  // The record's shares of the weapon's spread range that the player's spread moves by
  // while crouched, standing, through a scope (kept; not read) and through iron sights;
  // all 0 for a model without a record.
  struct SpreadShares {
    float crouch = 0.0f;
    float standing = 0.0f;
    float scoped = 0.0f;
    float zoom = 0.0f;
  };
  const SpreadShares& GetSpreadShares() const { return m_spreadShares; }
  // Drawn with the fixed 35-degree view angle in bin 34.
  bool HasFixedViewAngle() const { return m_fixedViewAngle != 0; }
  void SetFixedViewAngle(bool fixed) { m_fixedViewAngle = fixed ? 1 : 0; }
  uint32_t GetFolderId() const { return m_folderId; }
  uint32_t GetHandsFolderId() const { return m_handsFolderId; }
  uint32_t GetWeaponTypeCrc() const { return m_weaponTypeCrc; }
  float GetZoomFOV() const { return m_zoomFov; }
  float GetMovementSpeedModifier() const { return m_movementSpeedModifier; }
  float GetTurnSpeedModifier() const { return m_turnSpeedModifier; }
  uint32_t GetStateFlags() const { return m_stateFlags; }
  bool HasStateFlag(uint32_t mask) const { return (m_stateFlags & mask) != 0; }
  void SetStateFlags(uint32_t mask) { m_stateFlags |= mask; }
  void ClearStateFlags(uint32_t mask) { m_stateFlags &= ~mask; }
  // Ready and idle: the model's script takes a new action.
  void SetReadyAndIdle() { SetStateFlags(kReadyFlag | kIdleFlag); }
  // A script lowers and raises its model at once; it passes the lowering's or the
  // raising's end (player events 13 and 14) here. A raised model is shown (a model the
  // player was handed put away is hidden until then), ready and idle (a switch may have
  // taken those bits, as the elimination mode's bazooka does); the owner player hears
  // the event.
  void AnswerLowerOrRaiseEnd(uint32_t event);
  bool IsEquipped() const { return m_equipped; }
  // Also the weapon's equipped bit.
  void SetEquipped(bool equipped);
  bool GetIronSights() const { return m_ironSights; }
  void SetIronSights(bool on) { m_ironSights = on; }
  // The rifle grenade: being fitted, and fitted and ready to fire.
  bool IsAttachingGrenade() const { return m_attachingGrenade; }
  void SetAttachingGrenade(bool attaching) { m_attachingGrenade = attaching; }
  bool IsGrenadeReady() const { return m_grenadeReady; }
  // The id of the weapon upgrade the player is attaching to this weapon (0: none).
  uint32_t GetUpgradeBeingAttached() const { return m_upgradeBeingAttached; }
  void SetUpgradeBeingAttached(uint32_t id) { m_upgradeBeingAttached = id; }
  // The model's weapon carries the modifier with the id.
  bool WeaponHasModifier(uint32_t id) const;
  // The special-reload counter modulo 2 with its sign (0, 1 or -1); the counting form
  // also counts it up by one.
  int GetSpecialReloadParity() const { return m_specialReloadCounter % 2; }
  int CountSpecialReload();
  ORVO::Anim::Pose::ScriptCharacter* GetScriptCharacter() override { return &m_modelScriptCharacter; }
  void SetGrenadeReady(bool ready) { m_grenadeReady = ready; }
  // The clip and reserve: the weapon's, or the model's own while it has no weapon.
  void SetAmmo(int clip, int reserve);
  void SetClipSize(int size) { m_clipSize = size; }
  // A reload can refill the clip: it is not full, the reserve holds rounds and the
  // weapon does not reload only when empty with rounds in the clip.
  bool IsOkToReload() const;
  // A reload begins: the reload-done flag clears, the weapon reloads and stops firing;
  // a player's reload of anything but the grenade in hand or the scoped rifle asks for
  // the reload tutorial.
  void StartReloading();
  // One cartridge from the reserve into the clip (a clip that loads round by round).
  void ReloadSingle();
  // The end of a reload: the weapon's clip refilled from its reserve (full with
  // infinite ammunition); the reload-done flag is set.
  void DoneReloading();
  // dt in frames: while put away with a clip it can refill, the holstered timer runs
  // and at six seconds the clip is refilled; otherwise the timer stays at 0.
  void UpdateAutoReload(float dt);
  float GetHolsteredReloadTimer() const { return m_holsteredReloadTimer; }
  uint8_t GetReloadFlags() const { return m_reloadFlags; }
  // Seen through a sniper scope (not iron sights) while aiming.
  bool HasSniperScope() const { return m_sniperScope; }
  void SetSniperScope(bool scope) { m_sniperScope = scope; }
  int GetClip() const;
  int GetReserve() const;
  void SetScriptObject(BSObject* object) { SetScript(object); }

  // ---- effects
  // Each frame while equipped: the flash, particles and light of a shot (nothing while
  // the owner aims through a magnifying scope or without a fire-point joint).
  void UpdateMuzzleFlash();
  // Places the muzzle particle system `index` of a flash's first frame (0 at the
  // muzzle, 1 at the ejection port turned a quarter turn) in the owner player's view
  // only, drawn in the card bin.
  void PlaceMuzzleParticle(IParticleSystem& system, int index);
  // Throws out one queued shell or clip from the ejection port.
  void CreateEjectedShell(uint32_t kind, int32_t objectType);
  // Each frame, first in the post-update, for an equipped model: while it is its
  // player's map in hand, the class-wide position marker (made on first use) is shown
  // on the map sheet where the overhead map puts the player, turned the way he faces;
  // any other equipped model hides it. A model that is not equipped leaves it alone.
  void UpdatePlayerMap();
  // The map sheet in the world: its corner S0, the corner S1 its map x runs towards
  // and the corner S2 its map y runs towards.
  struct MapSheet {
    CVector3 corner0{0.0f, 0.0f, 0.0f};
    CVector3 corner1{0.0f, 0.0f, 0.0f};
    CVector3 corner2{0.0f, 0.0f, 0.0f};
  };
  // The marker's world matrix for a map coordinate and direction: mapCoord.x along
  // the edge S0 to S1, mapCoord.y along S0 to S2, 0.03 off the sheet on the side away
  // from its front axis; its right and up axes along those edges and its front axis
  // into the sheet, each 0.01 long; turned within the sheet by the direction's signed
  // angle from the map's south (0, -1, 0), negative towards the west.
  static CMatrix PlaceMapMarker(const MapSheet& sheet, const CVector3& mapCoord, const CVector3& mapDirection);
  // The sheet's corners from the model's attach points; false when one is missing.
  bool GetMapSheet(MapSheet& sheet);
  // The class-wide marker; null until a map is held and after a model's destruction.
  static CStaticObject* GetMapMarker() { return pPlayerLoc.Get(); }
  // Finds the fire-point joint (else the muzzle joint): state flag 0x04 says whether
  // either exists.
  bool GetBulletEmitterMatrix();
  int GetFirePointJoint() const { return m_firePointJoint; }
  int GetFlashFrameCounter() const { return m_flashFrameCounter; }
  CStaticObject* GetMuzzleFlashObject() const { return m_muzzleFlash.Get(); }
  // The mesh actor of the record's id (from the mesh-actor pool, under the model until
  // its first shot runs it); null without one.
  MeshActor::GameObjectInstance* GetMeshActor() const { return m_meshActor.Get(); }
  CAnimLight* GetMuzzleLight() const { return m_muzzleLight.Get(); }
  int32_t GetQueuedShellType(int entry) const { return m_shellQueue[entry].objectType; }
  uint32_t GetQueuedShellKind(int entry) const { return m_shellQueue[entry].kind; }

  // Start-up: makes the record handler and registers it for "PlayerWeaponType".
  static void InitClass();
  static void Startup();
  static void Restart();
  // Level end: destroys the level's definitions.
  static void Shutdown();

  // The hooks around render bins 34 (the first-person weapon, arms and legs:
  // PlayerArms::kWeaponBin) and 35 (their translucent parts and effects:
  // PlayerArms::kWeaponCardBin), installed by InitClass; the scene's draw sets them for
  // every view. Before bin 34 the depth buffer is cleared, so the first-person models are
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
  struct QueuedShell {
    uint32_t kind = 0;
    int32_t objectType = 0;  // 0: a free entry
  };
  bool IsOwnerAimingThroughScope() const;
  void QueueShell(uint32_t kind, int32_t objectType);
  void EjectQueuedShells();
  // Where the weapon's shots leave and go, and where its tracer starts.
  void UpdateFireOrigin();
  // The particles and the light of a flash's first frame.
  void StartMuzzleEffects();
  // The muzzle flash object of the record's type, hidden, drawn in bin 35.
  void CreateMuzzleFlash(int32_t type);
  // The shot rotation angle from 0, and the joint rotation that shows it.
  void SetupShotRotation();
  // The record's mesh actor, taken from the pool and hung under the model.
  void CreateMeshActor(int32_t id);
  // A mounted gun binds the class-wide partitions when they are not bound.
  void InitHandPartitions();
  // Event 67 in a multiplayer game, while the clip holds rounds: one round goes, an
  // item is dropped above the owner, the weapon waits its refire time and, with rounds
  // left in reserve, the script hears event 5.
  void DropItemFromClip();
  // The class-wide marker, made when there is none (drawn in the card bin, added to
  // the scene); null when the static-object pool is full.
  static CStaticObject* GetPlayerMapMarker();

  static ORVO::Character::Skeleton::Partition m_partitionMMG;
  static ORVO::Character::Skeleton::Partition m_partitionMMGBelt;
  // The map's position marker, shared by every model; forgotten once marked for
  // destruction.
  static WeakPtr<CStaticObject, 12> pPlayerLoc;

  uint32_t m_definitionCrc;
  uint32_t m_weaponTypeCrc;
  float m_zoomFov;
  const ResourceManager::PlayerWeaponDefStruct* m_definition = nullptr;
  uint32_t m_stateFlags = kReadyFlag | kIdleFlag;
  uint8_t m_reloadFlags = kReloadDoneFlag;
  bool m_equipped = false;
  bool m_ironSights = false;
  bool m_attachingGrenade = false;
  uint32_t m_upgradeBeingAttached = 0;
  int32_t m_specialReloadCounter = 0;
  WeaponModelScriptCharacter m_modelScriptCharacter{*this};
  bool m_grenadeReady = false;
  int m_clip = 0;
  int m_reserve = 0;
  int m_clipSize = 0;
  bool m_sniperScope = false;
  char m_animFolder[kAnimFolderSize] = {};
  uint32_t m_folderId = 0;
  uint32_t m_handsFolderId = 0;
  uint8_t m_fixedViewAngle = 0;
  SceneNode* m_owner = nullptr;
  int m_zoomKind = 0;
  float m_zoomStep = 0.0f;
  float m_minimumZoomFov = 0.0f;
  float m_maximumZoomFov = 0.0f;
  CSprite* m_aimOverlay = nullptr;  // owned
  CSprite* m_aimMask = nullptr;     // owned
  bool m_aimMaskShown = false;
  bool m_ownsScript = false;  // the script object is the weapon script made for it
  float m_movementSpeedModifier = 1.0f;
  float m_turnSpeedModifier = 1.0f;
  SpreadShares m_spreadShares;
  WeakPtr<CStaticObject, 12> m_muzzleFlash;
  WeakPtr<MeshActor::GameObjectInstance, 12> m_meshActor;
  int32_t m_muzzleParticleCount = 0;
  const uint32_t* m_muzzleParticles = nullptr;
  uint32_t m_muzzleLightId = 0;
  int m_flashFrameCounter = 0;
  CMatrix m_muzzleLightMatrix{true};
  WeakPtr<CAnimLight, 12> m_muzzleLight;
  int32_t m_shellObjectType = 0;
  int32_t m_clipObjectType = 0;
  CVector3 m_ejectVelocityMin{0.0f, 0.0f, 0.0f};
  CVector3 m_ejectVelocityMax{0.0f, 0.0f, 0.0f};
  CVector3 m_ejectAngleMin{0.0f, 0.0f, 0.0f};
  CVector3 m_ejectAngleMax{0.0f, 0.0f, 0.0f};
  int m_firePointJoint = -1;
  float m_holsteredReloadTimer = 0.0f;
  float m_shotRotationAngle = 0.0f;  // radians
  StateDone m_partitionStateDone;      // reports the end of states played on a partition
  bool m_rotationModifierReady = false;  // the choreographer's joint rotation is set up
  QueuedShell m_shellQueue[kShellQueueSize];
  PlayerWeaponObjectExtension m_extension{this};
  WeakPtr<CWeapon, 12> m_weapon;
};
