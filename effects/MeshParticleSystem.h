#pragma once
// A mesh particle system: throws small static meshes (debris, shell casings,
// splinters) described by a CMeshParticleDef. Unlike the procedural kind it keeps a
// record per particle, moves each one every frame and draws each as its definition's
// static mesh, turned, scaled and placed by the particle. At most kParticleCap mesh
// particles live at once over all systems. Systems come from a pool whose capacity
// the manager sets at level start. Times are seconds inside, ticks at BeginUpdate.
// Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "effects/IParticleSystem.h"
#include "render/IRenderNode.h"

class CMeshParticleDef;
class CDrawContext;

class MeshParticleSystem : public IParticleSystem, public CPseudoRenderNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kParticleCap = 100;
  static constexpr int kMinimumPoolCapacity = 10;
  // A request of priority class 0 needs this many free slots; a higher class any one.
  static constexpr int kLowPriorityReserve = 3;
  // The render bin the particles draw in.
  static constexpr int kRenderBin = 18;

  struct Particle {
    CVector3 position, velocity;  // world; units, units a second
    float colour[4], colourRate[4];
    float yaw, roll, pitch;  // radians
    float yawRate, rollRate, pitchRate;  // radians a second
    float lifeLeft, lifeRate;  // from 1 at birth; per second
    float scale, scaleRate;
    Particle* next;
  };

  // The pool for a level: `requested` slots (the level's count), at least the minimum.
  static void StartPool(int requested);
  // Destroys every live system and empties the pool.
  static void DeInit();
  static bool Admits(int priorityClass, int freeSlots);
  // A system of the definition from the pool; null when the pool refuses it.
  static MeshParticleSystem* Create(CMeshParticleDef& def);
  static int GetPoolCapacity() { return s_capacity; }
  static int GetLiveSystemCount() { return s_used; }
  static int GetActiveParticleCount() { return s_activeParticles; }

  ~MeshParticleSystem() override;
  MeshParticleSystem(const MeshParticleSystem&) = delete;
  MeshParticleSystem& operator=(const MeshParticleSystem&) = delete;

  // Scene-node side.
  void Destroy() override;
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;
  void BeginUpdate(float dt) override;

  // Particle-system side.
  void DeActivate() override;
  void Terminate() override;
  void Stop() override { m_active = false; }
  void Start() override {
    if (!m_dying) m_active = true;
  }
  bool IsEternal() const override { return m_eternal; }
  bool IsActive() const override { return m_active; }
  bool IsDying() const override { return m_dying; }
  bool IsAlive() const { return m_alive; }

  // Render-node side.
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override;

  const CMeshParticleDef& GetDefinition() const { return *m_def; }
  const Particle* GetFirstParticle() const { return m_first; }
  int GetParticleCount() const;
  const CVector3& GetBoundingCentre() const { return m_centre; }
  float GetBoundingRadius() const { return m_radius; }
  float GetLifeTimer() const { return m_lifeTimer; }

  // The steps of an update, in seconds.
  void AddParticles(float seconds);
  void UpdateParticles(float seconds);

 private:
  explicit MeshParticleSystem(CMeshParticleDef& def);
  static void DrawParticles(CDrawContext* drawContext, uint32_t* arguments);
  void DeleteParticles();
  bool EmitOne();

  CMeshParticleDef* m_def;
  Particle* m_first = nullptr;
  Particle* m_last = nullptr;
  CVector3 m_centre{0.0f, 0.0f, 0.0f};
  float m_radius = 1.0f;
  float m_emissionTimer = 0.0f;
  float m_emissionAccumulator = 0.0f;
  float m_lifeTimer = 0.0f;
  bool m_eternal = false, m_active = true, m_dying = false, m_alive = true;
  MeshParticleSystem* m_previous = nullptr;  // the pool's in-use list
  MeshParticleSystem* m_nextInUse = nullptr;

  static MeshParticleSystem* s_inUse;
  static int s_capacity;
  static int s_used;
  static int s_activeParticles;
};
