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
  virtual CParticleSystem* AsProceduralParticleSystem() { return nullptr; }
  virtual const CParticleSystem* AsProceduralParticleSystem() const { return nullptr; }

 private:
  int m_viewPlayer = -1;
  int m_primaryBin = 0;
  int m_translucentBin = 0;
};
