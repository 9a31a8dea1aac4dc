#pragma once
// Character proxies: characters move through the world as a capsule phantom driven
// by one of three motion states (follow the animation exactly, snap to the ground,
// or let the kit's solver slide the capsule along the world), with a collision state
// that decides what the capsule meets. Listeners (world/CharacterProxyListeners.h)
// reshape the contact planes the solver sees and decide which bodies a character may
// push. Main thread only.

#include <cstdint>
#include <memory>

#include "core/CVector3.h"
#include "platform/physics/PhysicsIds.h"

class SceneNode;
namespace kestrel::physics {
class CharacterProxy;
}

namespace Physics::Character {

constexpr float CHARACTER_CAPSULE_RADIUS = 0.45f;
// Planes flatter than this against up (cos 85 degrees) are walls.
constexpr float COSINE_OF_MIN_PERPENDICULAR_ANGLE = 0.0871558f;

class Proxy;
class ProxyListener;

class MotionState {
 public:
  virtual ~MotionState() = default;
  virtual void OnEnter(Proxy&) {}
  // dt in seconds; the target is where the character's feet should go.
  virtual void Update(Proxy& proxy, float dt, const CVector3& target) = 0;
};

// Puts the proxy at the target.
class MotionState_KeyFramed : public MotionState {
 public:
  void Update(Proxy& proxy, float dt, const CVector3& target) override;
};

// Puts the proxy on the ground below the target (a ray from 0.9 above to 100 below).
class MotionState_SnapToTerrain : public MotionState {
 public:
  void Update(Proxy& proxy, float dt, const CVector3& target) override;
};

// Moves toward the target through the kit's solver: on the ground along the ground at
// the speed that reaches the target; in the air at that speed across up, keeping the
// velocity along up that it has and adding gravity's.
class MotionState_SimplexSolver : public MotionState {
 public:
  void OnEnter(Proxy& proxy) override;
  void Update(Proxy& proxy, float dt, const CVector3& target) override;
};

extern MotionState_KeyFramed s_stateKeyFramed;
extern MotionState_SnapToTerrain s_stateSnapToTerrain;
extern MotionState_SimplexSolver s_stateSimplexSolver;

struct ProxyCinfo {
  SceneNode* owner = nullptr;
  uint32_t collisionGroup = 0;
};

class Proxy {
 public:
  enum CollisionState : int { kNoCollision = 0, kPlayerOnly = 1, kEnvironmentOnly = 2 };

  // A capsule of radius 0.45 spanning heights 0 to 1.88 above the feet, key-framed,
  // colliding with the player only. Without a physics world the phantom is made but
  // not added.
  explicit Proxy(const ProxyCinfo& cinfo);
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;
  ~Proxy();

  void SetState(MotionState* state, int collisionState);
  void Update(float dt, const CVector3& target);

  void DisableCollision();
  void EnableCollision();
  void SetCollisionToPlayerOnly();
  void SetCollisionToEnvironmentOnly();
  void SetCollisionId(uint32_t group);

  void GetPosition(CVector3& position) const;
  // The centre of the phantom's bounds.
  void GetCentroid(CVector3& centroid) const;
  int GetSurfaceSoundIndex() const { return m_surfaceSoundIndex; }
  void SetSurfaceSoundIndex(int index);
  MotionState* GetMotionState() const { return m_state; }
  // The last collision state set (CollisionState); -1 before the first.
  int GetCollisionState() const { return m_collisionState; }
  uint32_t GetCollisionGroup() const { return m_group; }

  kestrel::physics::CharacterProxy& GetKitProxy();
  ProxyListener& GetListener() { return *m_listener; }
  kestrel::physics::ObjectId GetPhantom() const { return m_phantom; }

  static MotionState* const sm_stateKeyFramed;
  static MotionState* const sm_stateSnapToTerrain;
  static MotionState* const sm_stateSimplexSolver;

 private:
  void ApplyGroup(uint32_t group);

  std::unique_ptr<kestrel::physics::CharacterProxy> m_proxy;
  std::unique_ptr<ProxyListener> m_listener;
  SceneNode* m_owner = nullptr;
  uint32_t m_group = 0;
  MotionState* m_state = nullptr;
  int m_surfaceSoundIndex = -1;
  int m_collisionState = -1;
  kestrel::physics::ObjectId m_phantom = 0;
};

}  // namespace Physics::Character
