#pragma once
// The listeners of the character proxies (world/CharacterMotion.h): they reshape the
// contact planes the kit's solver sees and decide which bodies a character may push.
// world/'s own: they are the kit's listeners. Main thread only.

#include "platform/physics/Physics.h"
#include "world/CharacterMotion.h"

namespace Physics::Character {

class ProxyListener : public kestrel::physics::CharacterProxyListener {
 public:
  // Up is the world's -gravity, taken now.
  ProxyListener();
  // The ground is the plane most along up; its sound comes from a mesh's material.
  void ProcessConstraints(kestrel::physics::CharacterProxy& proxy,
                          kestrel::physics::CharacterSolverInput& input) override;
  // Pushable bodies take the proposed impulse x 20 x their inverse effective mass;
  // others are not pushed.
  void ObjectInteraction(kestrel::physics::CharacterProxy& proxy, const kestrel::physics::CharacterInteraction& event,
                         kestrel::physics::CharacterInteractionResult& result) override;

  int GetSurfaceSoundIndex() const { return m_surfaceSoundIndex; }
  void SetSurfaceSoundIndex(int index) { m_surfaceSoundIndex = index; }

 protected:
  static void ScalePushable(const kestrel::physics::CharacterInteraction& event,
                            kestrel::physics::CharacterInteractionResult& result);
  kestrel::physics::Vec3 m_up;
  int m_surfaceSoundIndex = -1;
};

// The local player's listener: walkable slopes up to 50 degrees, steeper ones climbed
// only briefly, no crushing between a fixed body and another character.
class PlayerProxyListener : public ProxyListener {
 public:
  explicit PlayerProxyListener(kestrel::physics::CharacterProxy* proxy) : m_proxy(proxy) {}
  void ProcessConstraints(kestrel::physics::CharacterProxy& proxy,
                          kestrel::physics::CharacterSolverInput& input) override;
  // As the base, except that while the first avatar is dying nothing is held back.
  void ObjectInteraction(kestrel::physics::CharacterProxy& proxy, const kestrel::physics::CharacterInteraction& event,
                         kestrel::physics::CharacterInteractionResult& result) override;

  float GetSteepSlopeTimer() const { return m_steepSlopeTimer; }
  bool IsStandingOnCharacter() const { return m_standingOnCharacter; }

  static constexpr float kCosineOfSteepestWalkableSlope = 0.6427876f;  // cos 50 degrees

 private:
  // While a steep slope's contact is fresh the player may still climb it: the first
  // contact starts a timer (1 / speed seconds, at most 1), which the step runs down;
  // true while it runs.
  bool SteepSlopeHeld(float deltaTime);
  // The ground constraint's surface: its sound, and whether it is a character's.
  void TakeGround(const kestrel::physics::SurfaceConstraint& ground);
  // No ground: no surface sound, not on a character.
  void LoseGround();

  float m_steepSlopeTimer = 0.0f;  // seconds
  kestrel::physics::CharacterProxy* m_proxy;
  bool m_standingOnCharacter = false;
  bool m_steepContactStarted = false;
};

}  // namespace Physics::Character
