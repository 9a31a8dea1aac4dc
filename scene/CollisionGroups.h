#pragma once
// The game's collision groups: which bodies, phantoms, rays and scene nodes touch
// (world/CollisionGroupFilter.h holds the group matrix). Every body, phantom, ray and
// scene node carries a 32-bit collision id:
//   bits 0-15   group: 0 collides with everything, 255 with nothing, 1-31 use the
//               group matrix;
//   bits 16-30  tag: two ids with the same non-zero tag never collide;
//   bit 31      surface-flag form: bits 0-2 and 4-6 (0x77) are surface flags instead
//               of a group.
// A ray's filter info with bit 0x4000 names a ray kind (1 to 8) instead.

#include <cstdint>

// The groups the game gives. A shooter's bullets take the bullet group of its side (a
// projectile) or the thrown group (a grenade); a character's hit shapes take the
// hit-shape group of its side.
enum EClsnId : uint32_t {
  CLSN_ID_ANY = 0,
  CLSN_ID_WORLD = 1,
  CLSN_ID_PLAYER = 2,
  CLSN_ID_AXIS_CHARACTER = 3,
  CLSN_ID_PLAYER_BULLET = 4,
  // The Axis side's bullets, a grenade's fragments, and a player seated in a vehicle.
  CLSN_ID_AXIS_BULLET = 5,
  CLSN_ID_ALLIED_CHARACTER = 6,
  CLSN_ID_ALLIED_BULLET = 7,
  CLSN_ID_HEARING_VOLUME = 8,
  // The player's thrown bullets, and every launched grenade.
  CLSN_ID_PLAYER_THROWN = 9,
  CLSN_ID_AXIS_THROWN = 10,
  CLSN_ID_ALLIED_THROWN = 11,
  // Two more groups that shoot as the Axis side does: the first is met by the player's
  // and the Allies' fire only, the second by every side's.
  CLSN_ID_AXIS_TARGET = 12,
  // Items lying for the player to pick up (dump objects): the player's pickup pass
  // collects what overlaps his body with this id.
  CLSN_ID_PICKUP = 13,
  CLSN_ID_COMMON_TARGET = 15,
  CLSN_ID_AXIS_HIT_SHAPES = 14,
  // Met by the player only: static objects' phantoms, the player's proxy phantom.
  CLSN_ID_PLAYER_ONLY = 16,
  CLSN_ID_ALLIED_HIT_SHAPES = 17,
  // The hit shapes of a character on no side, and of a multiplayer avatar's body.
  CLSN_ID_HIT_SHAPES = 18,
  // Meets the world only: corpses, thrown objects, rays that look for the ground.
  CLSN_ID_ENVIRONMENT_ONLY = 19,
  CLSN_ID_EXPLOSION = 20,
  CLSN_ID_GRENADE_BODY = 21,
  // A key-framed smart object whose state names no group.
  CLSN_ID_KEYFRAMED_SMART_OBJECT = 30,
  CLSN_ID_NONE = 255,
};

constexpr uint32_t kClsnTagMask = 0x7FFF0000u;
constexpr uint32_t kClsnSurfaceForm = 0x80000000u;
constexpr uint32_t kClsnSurfaceFlags = 0x77u;
constexpr uint32_t kClsnRayKind = 0x4000u;
constexpr int kNumCollisionGroups = 32;
constexpr int kNumRayKinds = 8;

// The ray kinds the game casts with.
enum EClsnRay : uint32_t {
  // Sight lines, and a blast's look for what shields a target.
  CLSN_RAY_SIGHT = kClsnRayKind | 1,
  // Whether anything lies between a struck segment's start and the hit.
  CLSN_RAY_HIT_LINE = kClsnRayKind | 3,
  // A soldier's look at a grenade lying near him.
  CLSN_RAY_GRENADE_SIGHT = kClsnRayKind | 5,
  // A soldier's look into the world: a bullet check's, the parachute landing's.
  CLSN_RAY_SOLDIER_WORLD = kClsnRayKind | 6,
  // An Allied agent's sight lines when it chooses a target.
  CLSN_RAY_ALLIED_SIGHT = kClsnRayKind | 8,
};
