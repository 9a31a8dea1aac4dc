#pragma once
// The field ids of the level stream's bullet records, shared by the bullet definition
// handlers (objects/CProjectileBullet.h, objects/CThrownBullet.h) and the level writer
// in tools/. Ids are the CRC-32 of names the program does not keep. Header only.

#include <cstdint>

#include "core/ResourceFields.h"

// "ProjectileBulletType".
namespace ProjectileBulletField {
enum : uint32_t {
  kDamage = ResourceField::kDamage,
  kTracerScale = 0x30E14A45u,
  kTracerDelay = 0x059DF2E2u,
  kLife = 0xC49152DEu,  // seconds
  kPlayerTracerLead = 0x83629018u,
  kAttenuation = 0x79A76743u,
  kMinAttenuationDistance = 0x59643F69u,
  kTexture = ResourceField::kTracerTexture,
};
}  // namespace ProjectileBulletField

// "ThrownBulletType".
namespace ThrownBulletField {
enum : uint32_t {
  kMesh = ResourceField::kMesh,
  kTrail = 0x1DCC192Du,
  kMinSpeed = 0x5703B6F0u,  // units a second
  kMaxSpeed = 0xB1631911u,
  kFriction = ResourceField::kFriction,
  kRestitution = ResourceField::kRestitution,
  kDamage = ProjectileBulletField::kDamage,
  kImpactDamage = 0x11EB23D7u,
  kBlastRadius = ResourceField::kBlastRadius,
  kFullDamageRadius = 0xD56212B2u,
  kFuse = ProjectileBulletField::kLife,  // seconds
  kExplosionMeshActor = ResourceField::kExplosionMeshActor,
  // Flags: a non-zero word sets the flag, zero clears it.
  kFlag02 = 0xFF0A113Fu,
  kFreeTrailVelocity = 0x38E7C5EDu,
  kTrailAttached = 0x2C8D4C52u,
  kTumbling = 0xB2388BB1u,
  kGravity = 0x95A01C3Bu,
  kExplodeOnImpact = 0x58930100u,
  kTimed = 0x712521ECu,
};
}  // namespace ThrownBulletField
