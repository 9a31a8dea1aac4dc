#pragma once
// A weapon the player can hold in first person, as its "PlayerWeaponType" record of
// the level stream describes it (player/weapon/PlayerWeaponHandler.h reads the records): the
// first-person assets (skeleton, skinned mesh with its bound textures, the static mesh
// of the weapon lying in the world), the model's presentation values and the weapon's
// properties, which the in-world weapon copies. The weapons pool, the pickups and the
// soldiers' dropped weapons look definitions up by the record's name id through
// FindPlayerWeaponDefinition. Main thread only.

#include <cstdint>

#include "render/PoseMesh.h"
#include "core/CVector3.h"
#include "objects/WeaponProperties.h"

class CStaticMesh;
namespace ORVO::Character {
class SkeletonData;
}

namespace ResourceManager {

// One "PlayerWeaponType" record. Owns its static mesh and the model its skinned mesh
// draws; holds one reference to the skinned mesh.
struct PlayerWeaponDefStruct {
  // Zoom kinds.
  static constexpr int32_t kCannotAim = 0;
  static constexpr int32_t kIronSights = 2;
  static constexpr int32_t kMagnifyingScope = 3;
  static constexpr int kMaxMuzzleParticles = 2;
  static constexpr int kMaxDefaultVisibleParts = 4;

  PlayerWeaponDefStruct() = default;
  PlayerWeaponDefStruct(const PlayerWeaponDefStruct&) = delete;
  PlayerWeaponDefStruct& operator=(const PlayerWeaponDefStruct&) = delete;
  ~PlayerWeaponDefStruct();

  uint32_t nameId = 0;  // the key of every look-up
  uint32_t typeId = 0;
  int32_t modelSize = 0;             // bytes of the skinned model's asset
  CStaticMesh* staticMesh = nullptr;  // the weapon in the world (pickups, the in-world weapon)
  int32_t keptInteger1 = 0;
  int32_t keptInteger2 = 0;
  float keptFloat7 = 0.0f;
  int32_t objectClass = 0;  // the scoped or unscoped model variant; a dropped weapon's first pickup value
  int32_t keptInteger3 = 0;
  uint32_t nameTextId = 0;  // the display name's text id
  int32_t keptInteger4 = 0;
  int32_t zoomKind = kCannotAim;
  int32_t shellObjectType = 0;  // 0: no shell is thrown
  int32_t clipObjectType = 0;   // 0: no clip is thrown
  CVector3 ejectVelocityMin{0.0f, 0.0f, 0.0f};  // units a frame
  CVector3 ejectVelocityMax{0.0f, 0.0f, 0.0f};
  CVector3 ejectAngleMin{0.0f, 0.0f, 0.0f};  // radians
  CVector3 ejectAngleMax{0.0f, 0.0f, 0.0f};
  int32_t muzzleLight = 0;        // animated-light definition id; 0: none
  int32_t muzzleFlashMesh = 0;    // static-object type of the first-person flash; 0: none
  uint32_t muzzleParticles[kMaxMuzzleParticles] = {};
  int32_t muzzleParticleCount = 0;
  float muzzleFlashScale = 0.0f;
  int32_t modelKeptInteger = 0;
  int32_t pickupValues[4] = {};
  float minimumZoomView = 0.0f;  // degrees
  float maximumZoomView = 0.0f;  // degrees; also the zoom view a scope starts at
  const void* aimOverlay = nullptr;  // shape file of the scope's overlay sprite
  const void* aimMask = nullptr;     // shape file of the scope's mask sprite
  int32_t viewAngleMode = 0;         // 1: the model is drawn at a fixed 35-degree view angle
  float zoomStep = 0.0f;             // degrees a zoom step
  float scopeTurnFactor = 0.0f;
  float scopeLookFactor = 0.0f;
  float crouchSpreadShare = 0.2f;
  float standingSpreadShare = 0.4f;
  float scopedSpreadShare = -0.4f;
  float zoomSpreadShare = -0.4f;
  float keptFloats[6] = {0.35f, 0.01f, 1.0f, 1.0f, 0.0f, 0.0f};
  uint32_t ironSightPart = 0;  // shown while the iron sights are raised
  uint32_t hipPart = 0;        // hidden while the iron sights are raised
  uint32_t defaultVisibleParts[kMaxDefaultVisibleParts] = {};
  int32_t defaultVisiblePartCount = 0;
  int32_t meshActor = 0;                  // scripted mesh effect of each shot; 0: none
  const char* animationFolder = nullptr;  // the string table's copy; null: none
  int32_t keptInteger5 = 0;
  const ORVO::Character::SkeletonData* skeleton = nullptr;
  int32_t skeletonSize = 0;
  CStaticMesh* skinnedModel = nullptr;  // the model the skinned mesh draws
  ORVO::Resource::Pointer<ORVO::Anim::Pose::Mesh> skinnedMesh;
  float movementSpeedFactor = 1.0f;  // 0.1 to 1.0
  float turnSpeedFactor = 1.0f;      // 0.25 to 1.0
  bool sniperScope = false;
  float scopedCameraKick = 0.0f;
  float scopedCameraKickRestore = 0.0f;
  float thirdPersonValue = 0.0f;
  uint32_t thirdPersonMuzzleParticles[kMaxMuzzleParticles] = {};
  int32_t thirdPersonMuzzleParticleCount = 0;
  int32_t thirdPersonMuzzleFlash = 0;
  WeaponProperties properties = DefaultProperties();

  // The properties a record starts from: the reload-flag neighbour (24) set and
  // property 31 at 7.0; the rest as WeaponProperties makes them.
  static WeaponProperties DefaultProperties();
};

// The definition with the name id; null for none, and while no reader of the records
// has installed its look-up (the player's weapon class installs it when it comes up).
PlayerWeaponDefStruct* FindPlayerWeaponDefinition(uint32_t nameId);
void InstallPlayerWeaponDefinitionLookup(PlayerWeaponDefStruct* (*lookup)(uint32_t nameId));

}  // namespace ResourceManager
