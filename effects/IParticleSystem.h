#pragma once
// Particle effects as scene nodes. Game code holds a system through IParticleSystem
// (often in a weak pointer) without knowing its kind; the procedural kind,
// CParticleSystem, takes a start velocity and a reaction to its parent going away.

#include <cstdint>

#include "core/CVector3.h"
#include "scene/SceneNode.h"

class CParticleSystem;

class IParticleSystem : public SceneNode {
 public:
  // Stops emitting; the live particles finish.
  virtual void DeActivate() {}
  // Whether the system emits until it is stopped (a looping effect); a system that
  // ends by itself is not.
  virtual bool IsEternal() const { return false; }
  // Drawn only in the view of that local player (a first-person weapon's effects);
  // -1 (the start) draws it in every view.
  void RestrictToPlayerView(int playerIndex) { m_viewPlayer = playerIndex; }
  int GetViewPlayer() const { return m_viewPlayer; }
  // The render bins its opaque and translucent particles draw in.
  void SetRenderBins(int primary, int translucent) {
    m_primaryBin = primary;
    m_translucentBin = translucent;
  }
  int GetPrimaryBin() const { return m_primaryBin; }
  int GetTranslucentBin() const { return m_translucentBin; }
  virtual CParticleSystem* AsProceduralParticleSystem() { return nullptr; }
  virtual const CParticleSystem* AsProceduralParticleSystem() const { return nullptr; }

 private:
  int m_viewPlayer = -1;
  int m_primaryBin = 0;
  int m_translucentBin = 0;
};

class CParticleSystem : public IParticleSystem {
 public:
  // What an attached system does when its parent is marked for destruction.
  enum ParentDestructionReaction : uint8_t { kDieWithParent = 0, kDeActivateWithParent = 1, kDetachFromParent = 2 };

  void DeActivate() override { m_active = false; }
  CParticleSystem* AsProceduralParticleSystem() override { return this; }
  const CParticleSystem* AsProceduralParticleSystem() const override { return this; }

  void SetParentDestructionReaction(ParentDestructionReaction reaction) { m_parentReaction = reaction; }
  ParentDestructionReaction GetParentDestructionReaction() const { return m_parentReaction; }
  // The whole system's velocity in units per second; below 0.001 in length it stands.
  void SetSystemInitialVelocity(const CVector3& velocity) {
    m_initialVelocity = velocity;
    m_moving = velocity.Dot(velocity) >= 0.000001f;
  }
  const CVector3& GetSystemInitialVelocity() const { return m_initialVelocity; }
  bool IsActive() const { return m_active; }
  bool IsMoving() const { return m_moving; }

 private:
  CVector3 m_initialVelocity{0.0f, 0.0f, 0.0f};
  ParentDestructionReaction m_parentReaction = kDieWithParent;
  bool m_active = true;
  bool m_moving = false;
};
