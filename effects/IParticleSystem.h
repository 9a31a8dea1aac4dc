#pragma once
// Particle effects as scene nodes. Game code holds a system through IParticleSystem
// (often in a weak pointer) without knowing its kind; the procedural kind is
// CParticleSystem (effects/CParticleSystem.h).

#include <cstdint>

#include "core/CVector3.h"
#include "scene/SceneNode.h"

class CParticleSystem;

class IParticleSystem : public SceneNode {
 public:
  // What an attached system does when its parent is marked for destruction or destroyed:
  // it is marked for destruction itself, stops emitting (and stays where it is), or
  // detaches and goes on.
  enum ParentDestructionReaction : uint8_t { kDieWithParent = 0, kDeActivateWithParent = 1, kDetachFromParent = 2 };

  // Recomputes what the system derives from its definition.
  virtual void Reload() {}
  // Stops emitting; the live particles finish.
  virtual void DeActivate() {}
  // Marks the system for destruction.
  virtual void Terminate() {}
  virtual void Stop() {}
  virtual void Start() {}
  // Whether the system emits until it is stopped (a looping effect); a system that
  // ends by itself is not.
  virtual bool IsEternal() const { return false; }
  virtual bool IsActive() const { return false; }
  virtual bool IsDying() const { return false; }
  virtual bool IsMoving() const { return false; }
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
  // Only a procedural system reacts to its parent's destruction and moves as a whole;
  // the other kinds ignore both.
  virtual void SetParentDestructionReaction(ParentDestructionReaction) {}
  // The whole system's velocity in units a second.
  virtual void SetSystemInitialVelocity(const CVector3&) {}
  virtual CParticleSystem* AsProceduralParticleSystem() { return nullptr; }
  virtual const CParticleSystem* AsProceduralParticleSystem() const { return nullptr; }

 private:
  int m_viewPlayer = -1;
  int m_primaryBin = 0;
  int m_translucentBin = 0;
};
