#pragma once
// The fixed body of a compartment's collision file, and what a bullet does when it
// strikes the world. Main thread only.
//
// The body is a bounding-volume-tree mesh the kit builds from the file's triangles
// (the tree code the file carries is not used). It is in collision group 1 and
// carries the owning compartment (property 1) and the address of the file's triangle
// array (property 3), so that a hit's surface key is the struck triangle's address
// and its fourth 16-bit word the surface material.

#include <cstdint>

#include "platform/physics/PhysicsIds.h"

class CBullet;
class CCollision;
class SceneNode;
struct CdbForHavok;

namespace CompartmentCollision {

// Hits farther than this from the first avatar show no impact effect in single play.
constexpr float kSinglePlayerEffectRangeSquared = 625.0f;

// The body of a loaded collision file, the world it went into and the file's triangle
// array (its property 3): kit handles are reused, so a body is known by all three.
struct Body {
  kestrel::physics::ObjectId body = 0;
  kestrel::physics::WorldId world = 0;
  uintptr_t triangles = 0;
};

// Checks the file whole (sizes, counts, offsets, vertex indices, finite vertices)
// against the `size` bytes loaded at `bytes`, turns its offsets into addresses and
// builds the compartment's fixed body in the level's physics world, owned by `owner`.
// The bytes must stay loaded while the body lives. A file without vertices or
// triangles gives no body and no message; a bad file, or a file already turned into
// addresses, is refused with a message naming `fileName` and gives no body; so does a
// level without a physics world.
Body InitCollision(void* bytes, uint32_t size, const char* fileName, SceneNode* owner);
// Takes the body out of its world and drops it; nothing when that world is gone.
void DeInitCollision(Body& body);

// The checked file, or null when it is refused (message naming the file). Turns its
// offsets into addresses.
CdbForHavok* FixUp(void* bytes, uint32_t size, const char* fileName);

// A bullet strikes a compartment: impact effect, decal, sound and penetration by the
// struck triangle's surface material.
void HandleBulletCollision(CBullet& bullet, const CCollision& collision);
// A bullet strikes the world object: the same with simpler rules.
void HandleWorldBulletCollision(CBullet& bullet, const CCollision& collision);

// The surface material of the collision's first contact: the fourth 16-bit word of
// the struck triangle its surface key addresses (0 without a contact, or when the key
// is a plain shape key rather than a triangle's address).
unsigned ContactMaterial(const CCollision& collision);

}  // namespace CompartmentCollision
