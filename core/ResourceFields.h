#pragma once
// Field ids that several record families of the level resource stream share (CRC-32 of
// the field names). Header only: the readers and the writers in tools/ read them here.

#include <cstdint>

#include "core/NameCrc.h"

namespace ResourceField {
// A type's own name id: decal, strip and projector types.
constexpr uint32_t kIdentifier = NameCrc("ObjectType");
// A type's static mesh: static-object, mesh-actor and thrown-bullet types.
constexpr uint32_t kMesh = NameCrc("Mesh");
// A type's texture asset: projector, procedural particle and billboard types.
constexpr uint32_t kTextureAsset = 0x81728B86;
// A colour's red, green and blue: billboard types and narrative-text actions.
constexpr uint32_t kRed = 0x897BD6F7;
constexpr uint32_t kGreen = 0xE4A6321C;
constexpr uint32_t kBlue = 0x94CCC693;
// A thrown body's friction and restitution: static-object (its thrown pieces) and
// thrown-bullet types.
constexpr uint32_t kFriction = NameCrc("Friction");
constexpr uint32_t kRestitution = 0x879FB252;

// Placement: placed triggers and characters, rig instances and their entry and exit
// aliases (three floats, world or rig units); a placement's heading (a float, radians
// about the world Z axis).
constexpr uint32_t kPosition = NameCrc("Position");
constexpr uint32_t kRotation = NameCrc("Rotation");
constexpr uint32_t kHeading = NameCrc("Heading");
// A kind chosen from a table, and a size (a float): rig definitions, animated lights,
// projector types, rig collections, spherical card occluders, explosions and glare
// types (their flare's size).
constexpr uint32_t kType = NameCrc("Type");
constexpr uint32_t kRadius = NameCrc("Radius");
// A skeleton asset: rig definitions and animated-object types.
constexpr uint32_t kSkeleton = NameCrc("Skeleton");
// What a blast does: the damage of projectile and thrown-bullet types and of the
// explosion gag action; the blast radius of thrown-bullet types and of a bomb site's
// explosion; the mesh actor it plays, of thrown-bullet types and demolition charges.
constexpr uint32_t kDamage = NameCrc("Damage");
constexpr uint32_t kBlastRadius = NameCrc("BlastRadius");
constexpr uint32_t kExplosionMeshActor = 0xB2666347;
// The texture of tracers: projectile-bullet types and the level data record's tracers.
constexpr uint32_t kTracerTexture = 0xA2DF4EBB;
// The distances where a fade by distance begins and ends: procedural particle types
// (their clip fade) and the level data record (its clip planes).
constexpr uint32_t kNearClip = NameCrc("NearClip");
constexpr uint32_t kFarClip = NameCrc("FarClip");
// Words that several records carry under one name: a float the blur trigger holds its
// blur by (frames), which the player's weapon records keep unread, and an integer the
// smart-object and player weapon records keep unread.
constexpr uint32_t kBlurHold = 0x297D738F;
constexpr uint32_t kSpareInteger = 0x7A368CAB;

// The same words spelled in lower case are other ids: the ragdoll's bodies, the static
// collision shapes and the decal and strip types name their sizes and placement so, and the
// smart-object and player-arms records their skeleton and textures.
namespace LowerCase {
constexpr uint32_t kPosition = NameCrc("position");
constexpr uint32_t kRotation = NameCrc("rotation");
constexpr uint32_t kRadius = NameCrc("radius");
constexpr uint32_t kWidth = NameCrc("width");
constexpr uint32_t kHeight = NameCrc("height");
constexpr uint32_t kFriction = NameCrc("friction");
constexpr uint32_t kSkeleton = NameCrc("skeleton");
constexpr uint32_t kTexture = NameCrc("texture");
}  // namespace LowerCase
}  // namespace ResourceField
