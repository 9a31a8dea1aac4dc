#pragma once
// A procedural particle system: one running effect made from a CProcParticleDef. It
// stores no particles: each is a pure function of the system's seed, its emission
// schedule and the time since its emission, so the draw regenerates every live
// particle each frame (CParticleSystemRender.cpp) while the update only advances the
// clocks, slides the emission window (stepping the seed past particles that died) and
// decides when the system stops and dies. A state-based definition is the exception:
// it records each particle's world start position and velocity in a ring, so
// particles stay where they were emitted when the emitter moves.
//
// Systems live in a pool of kPoolCapacity; Create admits them by
// the definition's priority class. Times are game ticks (1/59.94 s) held as floats.
// Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "effects/IParticleSystem.h"
#include "effects/ParticleQuads.h"
#include "render/IRenderNode.h"

class CProcParticleDef;
struct ParticleBounds;
class CDrawContext;

class CParticleSystem : public IParticleSystem, public CPseudoRenderNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kPoolCapacity = 350;
  // The two weather definitions (rain and snow), which the creation and the drawing
  // treat apart.
  static constexpr uint32_t kRainDefinitionId = 0x1FDA969B;
  static constexpr uint32_t kSnowDefinitionId = 0x86D3C721;
  // Pool admission: a class of 1 or more needs more than this many free slots.
  static constexpr int kHighPriorityReserve = 10;

  // Admits and builds a system in the pool; null when the pool refuses it. Applies the
  // fixed per-id adjustments of weather and fog definitions whether or not a system
  // was made. The system is not added to the scene. Its particles follow `seed` (0: a
  // fresh one); without it, the definition's.
  static CParticleSystem* Create(CProcParticleDef& def);
  static CParticleSystem* Create(CProcParticleDef& def, int seed);
  // Whether a request of the priority class is admitted with `freeSlots` free.
  static bool Admits(int priorityClass, int freeSlots);

  explicit CParticleSystem(CProcParticleDef& def);
  CParticleSystem(CProcParticleDef& def, int seed);
  ~CParticleSystem() override;
  CParticleSystem(const CParticleSystem&) = delete;
  CParticleSystem& operator=(const CParticleSystem&) = delete;

  // Scene-node side.
  void Destroy() override;
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;
  void BeginUpdate(float dt) override;
  void PostUpdate(float dt) override;
  void Move(const CVector3& offset) override;
  void Rotate(const CVector3& axis, float angle) override;
  void Pitch(float angle) override;
  void Roll(float angle) override;
  void Yaw(float angle) override;
  void SetBasis(const CVector3& right, const CVector3& front, const CVector3& up) override;
  void SetTMLocalToWorld(const CMatrix& matrix) override;

  // Particle-system side.
  void Reload() override;
  void DeActivate() override;
  void Terminate() override;
  void Stop() override { DeActivate(); }
  void Start() override { m_active = true; }
  bool IsEternal() const override { return m_eternal; }
  bool IsActive() const override { return m_active; }
  bool IsDying() const override { return m_alive && !m_active; }
  bool IsMoving() const override { return m_moving; }
  bool IsRotating() const { return m_rotating; }
  CParticleSystem* AsProceduralParticleSystem() override { return this; }
  const CParticleSystem* AsProceduralParticleSystem() const override { return this; }

  // Render-node side.
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override { return _IsVisible(drawContext); }

  void SetParentDestructionReaction(ParentDestructionReaction reaction) override { m_parentReaction = reaction; }
  ParentDestructionReaction GetParentDestructionReaction() const { return m_parentReaction; }
  // The whole system's velocity in units a second; below 0.001 in length it stands.
  void SetSystemInitialVelocity(const CVector3& velocity) override;
  const CVector3& GetSystemInitialVelocity() const { return m_initialVelocity; }
  // Keeps the age at a quarter second for ever (billboards).
  void SetFrozen(bool frozen) { m_frozen = frozen; }
  bool IsFrozen() const { return m_frozen; }
  // Measures the system lifetime by the age rather than the particle clock (restored
  // effects).
  void SetLifetimeMeasuredByAge(bool byAge) { m_lifetimeByAge = byAge; }

  const CProcParticleDef& GetDefinition() const { return *m_def; }
  uint32_t GetCrc() const;
  // Ticks since creation on the particle clock.
  float GetSystemAliveFrames() const;
  // The base lifetime L of the motion terms: particle lifetime / 1.75, in seconds.
  float GetParticleLifetime() const { return m_partLifetime / 1.75f; }
  void SetParticleLifetime(float seconds) { m_partLifetime = seconds; }
  // Ticks between emissions, and particles an emission.
  int GetEmissionDelay() const;
  int GetEmissionRate() const;
  float GetAge() const { return m_age; }
  float GetWindowStart() const { return m_windowStart; }
  float GetEndTick() const { return m_endTick; }
  uint32_t GetSeed() const { return m_seed; }
  int GetRenderBin() const { return m_renderBin; }
  const CVector3& GetParticleAcceleration() const { return m_accel; }
  const CVector3& GetVelocityDelta() const { return m_velocityDelta; }
  const CVector3& GetAccelerationDelta() const { return m_accelerationDelta; }
  const CVector3& GetWorldCentre() const { return m_worldCentre; }
  float GetRadius() const { return m_radius; }

  // The seed after `count` particles' draws; state-based systems also advance the ring.
  uint32_t IncrementSeed(uint32_t seed, uint32_t count);

  // Regenerates and draws every live particle into the current view.
  void Render(CDrawContext& drawContext) const;
  // Regenerates every live particle for the view into the sink, event by event,
  // oldest first (trail copies first, oldest copy first).
  void Generate(const ParticleView& view, IParticleVertexSink& sink) const;

  // The pool's list of live systems (oldest first) and its count.
  static CParticleSystem* GetFirst() { return s_first; }
  CParticleSystem* GetNext() const { return m_next; }
  static int GetLiveCount() { return s_liveCount; }

 private:
  struct RingEntry {
    CVector3 position;
    CVector3 velocity;
  };

  static void ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments);
  static void OnLocalToWorldUpdated(SceneNode& node);
  bool _IsVisible(CDrawContext& drawContext) const;
  // The bounds box in the world: about the world centre, along the local-to-world axes.
  ParticleBounds WorldBounds() const;
  void TransformToLocalSpace();
  void InitAVDeltas();
  void UpdateState();
  void UpdateBoundingBox();
  void AllocateRing();
  // The drawing's steps (effects/CParticleSystemRender.cpp): a pass draws one trail copy
  // (the particles themselves without a trail), batch by batch of the emission schedule,
  // each particle from its random draws.
  struct PassConstants;
  struct PassSettings;
  struct Batch;
  struct ParticleDraws;
  struct FrameRect;
  void GeneratePass(const PassConstants& constants, float trailCopy, IParticleVertexSink& sink) const;
  PassSettings PassSettingsFor(const PassConstants& constants, float trailCopy) const;
  // The emission at the tick; false when it lies ahead of the trail copy's time.
  bool BatchAt(const PassConstants& constants, const PassSettings& pass, float tick, Batch& batch) const;
  ParticleDraws DrawParticle(const PassSettings& pass, uint32_t& state, int& ring) const;
  // One particle's quad, or four culled vertices when it is not drawn.
  void GenerateParticle(const PassConstants& constants, const PassSettings& pass, const Batch& batch,
                        uint32_t& state, int& ring, IParticleVertexSink& sink) const;
  CVector3 TrailNoise(float t, float rotationMix, float u) const;
  CVector3 ParticlePosition(const ParticleDraws& draws, const Batch& batch) const;
  // The fades by distance and height on the particle's alpha; false when either hides it.
  bool FadeByPlace(const PassConstants& constants, const CVector3& position, float& alpha) const;
  void QuadCorners(const PassConstants& constants, const PassSettings& pass, float sizeMix, float u, float angle,
                   CVector3 (&corners)[4]) const;
  FrameRect FrameOf(const PassSettings& pass, float rotationMix, float frameTime) const;

  CProcParticleDef* m_def;
  int m_renderBin = 18;
  CVector3 m_axis{0.0f, 0.0f, 1.0f};
  RingEntry* m_ring = nullptr;
  int m_ringSize = 0;
  int m_ringOldest = 0;
  int m_ringNext = 0;
  float m_ringLastEmission = 0.0f;
  CVector3 m_boundsMin{0.0f, 0.0f, 0.0f}, m_boundsMax{0.0f, 0.0f, 0.0f};
  CVector3 m_centre{0.0f, 0.0f, 0.0f}, m_worldCentre{0.0f, 0.0f, 0.0f};
  float m_radius = 0.0f;
  CVector3 m_initialVelocity{0.0f, 0.0f, 0.0f};
  CVector3 m_velocityDelta{0.0f, 0.0f, 0.0f};
  CVector3 m_accelerationDelta{0.0f, 0.0f, 0.0f};
  CVector3 m_accel{0.0f, 0.0f, 0.0f};
  float m_creationTick = 0.0f;
  float m_endTick = 0.0f;
  float m_windowStart = 0.0f;
  float m_age = 0.0f;
  float m_textureClock = 0.0f;
  uint32_t m_seed = 0;  // the generator state, a float's bit pattern
  float m_partLifetime = 0.0f;  // seconds
  float m_fadeInFactor = 1.0f, m_fadeOutFactor = 1.0f;
  bool m_alive = true, m_active = true, m_boundsValid = false, m_moving = false, m_rotating = false;
  bool m_pivot = false, m_fade = false;
  bool m_eternal = false, m_distortion = false, m_textureAnimation = false, m_freeRunningAnimation = false;
  bool m_distanceFade = false, m_heightFade = false, m_frozen = false;
  ParentDestructionReaction m_parentReaction = kDieWithParent;
  bool m_lifetimeByAge = false;
  CParticleSystem* m_previous = nullptr;  // the pool list
  CParticleSystem* m_next = nullptr;

  static CParticleSystem* s_first;
  static CParticleSystem* s_last;
  static int s_liveCount;
};
