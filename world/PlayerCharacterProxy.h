#pragma once
// The local player's body in the physics world: a character proxy on a shape phantom
// whose shape is the capsule of the player's stance, with the player's proxy listener
// (walkable slopes, the ground's surface, standing on a character). The player moves
// it by a velocity each frame, asks it for support below, and swaps its capsule when
// the stance changes, after testing that the new capsule fits. Capsules are kept and
// reused: asking for the capsule the phantom already has makes no new shape. Main
// thread only.

#include <cstdint>
#include <memory>

#include "core/CVector3.h"
#include "platform/physics/PhysicsIds.h"

class SceneNode;
namespace kestrel::physics {
class CharacterProxy;
}

namespace Physics::Character {

class PlayerProxyListener;

// A capsule in the player's frame: its two end points and radius.
struct PlayerCapsule {
  CVector3 bottom;
  CVector3 top;
  float radius = 0.0f;
  bool operator==(const PlayerCapsule& other) const {
    return bottom.x == other.bottom.x && bottom.y == other.bottom.y && bottom.z == other.bottom.z &&
           top.x == other.top.x && top.y == other.top.y && top.z == other.top.z && radius == other.radius;
  }
};

// A contact the stance test found: the normal points away from what was met, toward
// the capsule; the owner is the scene node of the object met (null for none).
struct PlayerCapsuleContact {
  CVector3 point;
  CVector3 normal;
  SceneNode* owner = nullptr;
};

class PlayerCharacterProxy {
 public:
  // The phantom carries the owner (key 1) and the collision id as its filter info, and
  // joins the level's physics world when there is one; the proxy stands at the origin
  // at rest, up against the world's gravity, keep distance 0.01, four user planes.
  PlayerCharacterProxy(SceneNode* owner, uint32_t collisionId, const PlayerCapsule& capsule);
  ~PlayerCharacterProxy();
  PlayerCharacterProxy(const PlayerCharacterProxy&) = delete;
  PlayerCharacterProxy& operator=(const PlayerCharacterProxy&) = delete;

  CVector3 GetPosition() const;
  void SetPosition(const CVector3& position);
  CVector3 GetLinearVelocity() const;
  void SetLinearVelocity(const CVector3& velocity);
  // Moves by the velocity for the seconds given, sliding along what it meets.
  void Integrate(float seconds);
  // Whether something supports the proxy straight down, and that surface's normal.
  bool CheckSupportDown(CVector3& normal) const;
  // The world's gravity (0 without a world).
  CVector3 GetGravity() const;

  // The capsule the phantom has, and a change to another (a kept one when the same
  // capsule was made before).
  const PlayerCapsule& GetCapsule() const { return m_capsule; }
  void SetCapsule(const PlayerCapsule& capsule);
  // The contacts the capsule would have where the proxy stands (at most `capacity`;
  // within a gap of 0.005, less than the keep distance the proxy rests at, so only
  // what the capsule would overlap counts).
  int TestCapsule(const PlayerCapsule& capsule, PlayerCapsuleContact* contacts, int capacity);

  // The centre of the phantom's bounds.
  CVector3 GetCentroid() const;
  // The listener's answers: the cosine of the steepest walkable slope, whether the
  // player stands on a soldier or another player, and the ground's surface sound
  // (-1 for none).
  float GetWalkableSlopeCosine() const;
  bool IsStandingOnCharacter() const;
  int GetSurfaceSoundIndex() const;
  // The collision filter info of the phantom.
  void SetCollisionId(uint32_t collisionId);
  uint32_t GetCollisionId() const;

 private:
  kestrel::physics::ShapeId ShapeOf(const PlayerCapsule& capsule);

  static constexpr int kKeptShapes = 4;
  struct KeptShape {
    PlayerCapsule capsule;
    kestrel::physics::ShapeId shape = 0;
  };

  kestrel::physics::ObjectId m_phantom = 0;
  std::unique_ptr<kestrel::physics::CharacterProxy> m_proxy;
  std::unique_ptr<PlayerProxyListener> m_listener;
  PlayerCapsule m_capsule;
  KeptShape m_kept[kKeptShapes];
  int m_nextKept = 0;
};

}  // namespace Physics::Character
