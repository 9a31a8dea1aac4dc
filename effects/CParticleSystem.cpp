/*
 * Runs procedural particle systems, each reading a shared definition it does not own. Create
 * checks for a free slot, the constructor sets the clocks and seed and links the system into the
 * live list, and Reload derives flags and factors. BeginUpdate advances the age and moves the
 * emission window and seed together, PostUpdate refreshes the bounds, and Draw queues a command
 * that later calls Render. Any move of the node recomputes what depends on its matrix. DeActivate
 * stops emission and lets particles finish, while Terminate marks the system for destruction.
 */
#include "effects/CParticleSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/VOP.h"
#include "effects/CPSManager.h"
#include "effects/CProcParticleDef.h"
#include "effects/CRefraction.h"
#include "effects/ParticleRandom.h"
#include "effects/ParticleRenderType.h"
#include "effects/ParticleTypeFields.h"
#include "effects/ParticleVisibility.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CFrustum.h"
#include "scene/CScene.h"

CParticleSystem* CParticleSystem::s_first = nullptr;
CParticleSystem* CParticleSystem::s_last = nullptr;
// Counted by the constructor and destructor rather than by Create, so a system constructed
// directly takes a slot too.
int CParticleSystem::s_liveCount = 0;

namespace {

// A fog definition the system's creation adjusts (besides the two weather ones, whose
// rate depends on whether interior systems are being made).
constexpr uint32_t kGroundFogId = 0x563305C0;

// Ticks of a system's life: a lifetime in seconds.
float SecondsToTicks(float seconds) { return seconds * kTicksPerSecond; }

// The render bin of a render type and bin order (bins of the draw context).
int RenderBinOf(int renderType, int binOrder) {
  // Bin order matters only for the first three types: 1 gives 26, 2 gives 17 and anything else 18.
  switch (renderType) {
    case ParticleRenderType::kAdditive:
    case ParticleRenderType::kSubtractive:
    case ParticleRenderType::kBlended: return binOrder == 1 ? 26 : (binOrder == 2 ? 17 : 18);
    case ParticleRenderType::kDistortion: return 21;
    case ParticleRenderType::kAlphaSwapA: return 30;
    case ParticleRenderType::kAlphaSwapB: return 31;
    case ParticleRenderType::kOpaque: return 6;
    default: return 18;
  }
}

}  // namespace

// A negative class is refused outright. Class 0 may take the last free slot, while class 1 and
// above must find more than kHighPriorityReserve slots free.
bool CParticleSystem::Admits(int priorityClass, int freeSlots) {
  if (priorityClass < 0) return false;
  if (priorityClass >= 1) return freeSlots > kHighPriorityReserve;
  return freeSlots >= 1;
}

CParticleSystem* CParticleSystem::Create(CProcParticleDef& def) { return Create(def, def.GetRandomSeed()); }

CParticleSystem* CParticleSystem::Create(CProcParticleDef& def, int seed) {
  CParticleSystem* system = nullptr;
  if (Admits(def.GetPriority(), kPoolCapacity - s_liveCount)) system = new CParticleSystem(def, seed);
  // These adjustments run even when no slot was free, and they change the definition itself, so
  // they outlast this call.
  switch (def.GetId()) {
    case kRainDefinitionId:
    case kSnowDefinitionId:
      def.SetAlpha(45, 45, 45);
      // GetEmissionRate reads the definition on each call, so systems already running follow the
      // new rate: 85 gives 43 particles an emission and 9 gives 5.
      def.SetEmitRate(CPSManager::IsCreatingInteriorWeather() ? 9 : 85);
      if (system != nullptr) system->SetParticleLifetime(2.0f);
      break;
    case kGroundFogId:
      // The system just made keeps the lifetime it copied; later ones get 18 seconds.
      def.SetAlpha(128, 256, 16);
      def.SetPartLifetime(18.0f, 2.0f);
      break;
    default: break;
  }
  return system;
}

CParticleSystem::CParticleSystem(CProcParticleDef& def) : CParticleSystem(def, def.GetRandomSeed()) {}

CParticleSystem::CParticleSystem(CProcParticleDef& def, int seed) : m_def(&def) {
  SetLocalToWorldUpdatedCallback(&CParticleSystem::OnLocalToWorldUpdated);
  // A lifetime of 0 means eternal and is held as an end tick that is not reached; DeActivate later
  // replaces it with a real one.
  m_endTick = def.GetSysLifetime() == 0.0f
                  ? FLT_MAX
                  : SecondsToTicks(std::min(def.GetSysLifetime(), ProcParticleTypeField::kLifetimeMaxSeconds));
  m_creationTick = CPSManager::GetCurrentTicks();
  m_partLifetime = std::min(def.GetPartLifetime(), ProcParticleTypeField::kLifetimeMaxSeconds);
  // A pre-rolled system starts one particle lifetime old, with a full window of emissions behind
  // it instead of an empty start.
  if (def.GetPreRoll()) m_age = m_textureClock = SecondsToTicks(m_partLifetime);
  // The seed is a float whose bit pattern is the generator's state.
  const float seedValue = seed != 0 ? static_cast<float>(seed) : static_cast<float>(MathFunRandomUI32Raw());
  // A seed of 1 becomes 1.0f, whose bits are 0x3F800000; a seed of 0 asks for a random one.
  m_seed = std::bit_cast<uint32_t>(seedValue);
  // The pool list, oldest first.
  m_previous = s_last;
  (s_last != nullptr ? s_last->m_next : s_first) = this;
  // The tail moves only after the old tail's next pointer, or s_first on an empty list, refers to
  // this system.
  s_last = this;
  ++s_liveCount;
  // Comes last because the ring size and the motion deltas depend on the particle lifetime copied
  // above.
  Reload();
}

CParticleSystem::~CParticleSystem() {
  VOP_free(m_ring);
  (m_previous != nullptr ? m_previous->m_next : s_first) = m_next;
  (m_next != nullptr ? m_next->m_previous : s_last) = m_previous;
  --s_liveCount;
}

// Deletes at once, where Terminate only marks the system and leaves the deletion for later.
void CParticleSystem::Destroy() { delete this; }

uint32_t CParticleSystem::GetCrc() const { return m_def->GetId(); }

// Measured on the manager's clock, so pre-roll and freezing, which alter m_age, do not affect it.
float CParticleSystem::GetSystemAliveFrames() const { return CPSManager::GetCurrentTicks() - m_creationTick; }

// The definition's delay within the range its reader takes, so doubling it cannot
// overflow whatever a definition was given.
int CParticleSystem::GetEmissionDelay() const {
  // A delay of 3 gives 6 ticks between emissions. The result is at least 2, which keeps the
  // divisions by it valid and makes the loop in UpdateState advance.
  return 2 * std::clamp(m_def->GetEmitDelay(), 1, ProcParticleTypeField::kEmitDelayMax);
}

// At most 16383 particles an emission, so an event's four vertices a particle fit the
// GPU's 16-bit vertex count.
int CParticleSystem::GetEmissionRate() const {
  // Halves the rate, rounding up: 5 gives 3, and 1 still gives 1, so an emission is never empty.
  return (std::clamp(m_def->GetEmitRate(), 1, ProcParticleTypeField::kEmitRateMax) + 1) / 2;
}

void CParticleSystem::SetSystemInitialVelocity(const CVector3& velocity) {
  m_initialVelocity = velocity;
  // Compares squared length, so the threshold is a speed of 0.001. A moving system has its bounds
  // rebuilt in every PostUpdate.
  m_moving = velocity.Dot(velocity) >= 0.000001f;
}

// Rereads the definition into cached flags and factors. The particle lifetime, end tick and seed
// taken by the constructor stay as they are.
void CParticleSystem::Reload() {
  const CProcParticleDef& def = *m_def;
  m_eternal = def.GetSysLifetime() == 0.0f;
  m_rotating = def.GetSpinMin() != 0.0f || def.GetSpinMax() != 0.0f || def.GetRotOffsetMin() != 0.0f ||
               def.GetRotOffsetMax() != 0.0f;
  m_fade = def.FadeInStop() != 0.0f || def.GetFadeOutStart() != 0.0f;
  m_distortion = def.GetRenderType() == ParticleRenderType::kDistortion;
  m_textureAnimation = def.GetIndexUVType() != 0;
  m_freeRunningAnimation = def.GetIndexUVType() == 1 || def.GetIndexUVType() == 2;
  m_distanceFade = def.NearClip() != 0.0f || def.GetNearFull() != 0.0f || def.FarClip() != 0.0f ||
                   def.GetFarFull() != 0.0f;
  // Limits beyond 1e12 in either direction count as unset; one ordinary limit is enough to turn
  // the height fade on.
  m_heightFade = def.GetLowFull() >= -1e12f || def.GetHighFull() <= 1e12f;
  m_pivot = def.GetPivotOffsetX() != 0.0f || def.GetPivotOffsetY() != 0.0f;
  // Set before TransformToLocalSpace, which replaces it only for world-space acceleration and then
  // derives the deltas from it.
  m_accel = def.GetAccel();
  TransformToLocalSpace();
  if (def.StateBased()) AllocateRing();
  m_renderBin = RenderBinOf(def.GetRenderType(), def.GetBinOrder());
  if (def.GetAxisType() == 2) {
    m_axis = def.GetAxis();
    // A zero axis has no direction to normalise and is left as it is.
    if (m_axis.LengthSquared() > 0.0f) m_axis.SetLength(1.0f);
  }
  // These are slopes over the particle's life: a fade-in stop of 0.25 gives 4, and a fade-out
  // start of 0.75 gives -4, which multiplied by (t - 1) runs from 1 down to 0. The tests avoid
  // dividing by zero.
  m_fadeInFactor = def.FadeInStop() != 0.0f ? 1.0f / def.FadeInStop() : 1.0f;
  m_fadeOutFactor = def.GetFadeOutStart() != 1.0f ? 1.0f / (def.GetFadeOutStart() - 1.0f) : 1.0f;
}

void CParticleSystem::AllocateRing() {
  VOP_free(m_ring);
  m_ring = nullptr;
  // The size stays 0 on the early returns below, and UpdateState and IncrementSeed take that to
  // mean there is no ring.
  m_ringSize = m_ringOldest = m_ringNext = 0;
  m_ringLastEmission = 0.0f;
  // Room for every particle alive at once: one lifetime of emissions of the count the
  // system emits (twice the definition's delay apart, (rate + 1) / 2 at a time).
  const int lifetimeTicks = std::max(static_cast<int>(SecondsToTicks(m_partLifetime) + 0.5f), 1);
  // With a lifetime of 60 ticks, a delay of 6 and 5 particles an emission this is (10 + 1) * 5 =
  // 55 entries. The 64-bit product lets the byte size be checked before it is narrowed.
  const int64_t entries = int64_t{lifetimeTicks / GetEmissionDelay() + 1} * GetEmissionRate();
  if (entries <= 0 || entries * int64_t{sizeof(RingEntry)} > INT32_MAX) return;
  void* block = VOP_alloc("ParticleStateRing", static_cast<int32_t>(entries * int64_t{sizeof(RingEntry)}), 0);
  if (block == nullptr) return;
  m_ring = static_cast<RingEntry*>(block);
  // The block is raw storage, so each entry is constructed in place before the ring size is
  // published.
  for (int64_t i = 0; i < entries; ++i) new (&m_ring[i]) RingEntry{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  m_ringSize = static_cast<int>(entries);
}

void CParticleSystem::OnLocalToWorldUpdated(SceneNode& node) {
  // The constructor installs this callback on its own node, which is what makes the downcast
  // valid.
  static_cast<CParticleSystem&>(static_cast<IParticleSystem&>(node)).TransformToLocalSpace();
}

void CParticleSystem::TransformToLocalSpace() {
  const CProcParticleDef& def = *m_def;
  // State-based systems keep the definition's acceleration unchanged, since their ring entries are
  // already in world space. For the others a world acceleration is turned into local space and
  // must be redone whenever the node turns.
  if (!def.StateBased() && def.GetWorldAccel()) {
    CMatrix inverse;
    inverse.FastInverse(GetTMLocalToWorld());
    m_accel = inverse.TransformVector(def.GetAccel());
  }
  InitAVDeltas();
  m_worldCentre = GetTMLocalToWorld().TransformPoint(m_centre);
}

void CParticleSystem::InitAVDeltas() {
  const CProcParticleDef& def = *m_def;
  const float base = GetParticleLifetime();
  // Without a lifetime there is nothing to interpolate over, and the divisions below would be by
  // zero.
  if (base == 0.0f) {
    m_velocityDelta = m_accelerationDelta = CVector3(0.0f, 0.0f, 0.0f);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // Integrating a velocity that changes linearly to its end ratio gives v*t + v*(ratio - 1)*t*t
    // / (2*base), hence the half. A ratio of 0 over 2 seconds gives -0.25.
    m_velocityDelta[i] = (def.GetVelEndRatio()[i] - 1.0f) * 0.5f / base;
    // The 3 belongs to a cubic term that sits beside accel*t*t without a half, as
    // UpdateBoundingBox adds them. Acceleration 6, ratio 2 and base 2 give 1.
    m_accelerationDelta[i] = m_accel[i] * (def.GetAccelEndRatio()[i] - 1.0f) / (3.0f * base);
  }
}

// Here and in the movers below the base class goes first, because TransformToLocalSpace reads the
// matrix it has just changed.
void CParticleSystem::SetTMLocalToWorld(const CMatrix& matrix) {
  SceneNode::SetTMLocalToWorld(matrix);
  TransformToLocalSpace();
}

void CParticleSystem::Move(const CVector3& offset) {
  SceneNode::Move(offset);
  TransformToLocalSpace();
}

void CParticleSystem::Rotate(const CVector3& axis, float angle) {
  SceneNode::Rotate(axis, angle);
  TransformToLocalSpace();
}

void CParticleSystem::Pitch(float angle) {
  SceneNode::Pitch(angle);
  TransformToLocalSpace();
}

void CParticleSystem::Roll(float angle) {
  SceneNode::Roll(angle);
  TransformToLocalSpace();
}

void CParticleSystem::Yaw(float angle) {
  SceneNode::Yaw(angle);
  TransformToLocalSpace();
}

void CParticleSystem::SetBasis(const CVector3& right, const CVector3& front, const CVector3& up) {
  SceneNode::SetBasis(right, front, up);
  TransformToLocalSpace();
}

void CParticleSystem::DeActivate() {
  // A second call would push the end tick later and keep the system around longer.
  if (!m_active) return;
  m_active = false;
  // A pre-rolled system's age can exceed its ticks alive, so the later of the two is kept: 100
  // alive and age 160 end at 160.
  m_endTick = std::max(GetSystemAliveFrames(), m_age);
}

void CParticleSystem::Terminate() {
  // Keeps the system from being marked twice. Once m_alive is false, it no longer ages, rebuilds
  // its bounds or draws.
  if (!m_alive) return;
  m_alive = false;
  m_active = false;
  MarkForDestruction(2);
}

void CParticleSystem::HandleEvent(ISubject* subject, ESubjectEvent event) {
  // Only the observed subject's going triggers the parent reaction; other events pass straight to
  // the base class.
  const bool parentGoing = subject != nullptr && subject == GetObservedSubject() &&
                           (event == SUBJECT_EVENT_MARKED_FOR_DESTRUCTION || event == SUBJECT_EVENT_DESTROYED);
  if (!parentGoing) {
    SceneNode::HandleEvent(subject, event);
    return;
  }
  // The base class handles the event in all three cases. After that the system terminates, stops
  // emitting, or with kDetachFromParent carries on emitting.
  switch (m_parentReaction) {
    case kDieWithParent:
      SceneNode::HandleEvent(subject, event);
      Terminate();
      break;
    case kDeActivateWithParent:
      // The system stays where it is, out of the parent's tree, and its particles finish.
      SceneNode::HandleEvent(subject, event);
      DeActivate();
      break;
    case kDetachFromParent:
      SceneNode::HandleEvent(subject, event);
      break;
  }
  // Whatever the reaction, the going parent is no longer followed.
  if (GetObservedSubject() == subject) Observe(nullptr);
}

uint32_t CParticleSystem::IncrementSeed(uint32_t seed, uint32_t count) {
  const bool stateBased = m_def->StateBased();
  if (stateBased && m_ringSize > 0) {
    // A skip of a whole ring or more leaves no entry worth keeping, so the indices restart.
    // Otherwise the oldest index wraps: 50 plus 10 in a ring of 55 becomes 5.
    if (count >= static_cast<uint32_t>(m_ringSize)) {
      m_ringOldest = 0;
      m_ringLastEmission = 0.0f;
    } else {
      m_ringOldest = static_cast<int>((static_cast<uint32_t>(m_ringOldest) + count) % static_cast<uint32_t>(m_ringSize));
    }
  }
  return ParticleRandom::Skip(seed, count, stateBased);
}

void CParticleSystem::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  if (!m_alive) return;
  // A frozen system is held at an age of a quarter second, while its texture clock below keeps
  // running.
  m_age = m_frozen ? 0.25f * kTicksPerSecond : m_age + dt;
  if (m_textureAnimation) m_textureClock += dt;
  if (m_active) {
    const float life = GetParticleLifetime() * kTicksPerSecond;
    // True once the oldest emission in the window has outlived a particle's life and can be
    // dropped.
    if (m_age - m_windowStart > life) {
      const auto delay = static_cast<uint32_t>(GetEmissionDelay());
      // Rounds up to at least one step: a dt of 13 with a delay of 6 gives 2 + 1 = 3. A negative
      // dt is raised to 0 before the unsigned conversion.
      const uint32_t steps = static_cast<uint32_t>(std::max(std::floor(dt), 0.0f)) / delay + 1;
      m_windowStart += static_cast<float>(steps * delay);
      // Window and seed must advance by the same emissions, here 3 steps being 18 ticks and, at 5
      // an emission, 15 particles. Moving one alone would pair the remaining emissions with other
      // random values.
      m_seed = IncrementSeed(m_seed, steps * static_cast<uint32_t>(GetEmissionRate()));
    }
    if (m_def->GetSysLifetime() != 0.0f) {
      const float limit = SecondsToTicks(m_def->GetSysLifetime());
      if ((m_lifetimeByAge ? m_age : GetSystemAliveFrames()) >= limit) DeActivate();
    }
    // Tested again because DeActivate may have just cleared it.
    if (m_active && m_def->StateBased()) UpdateState();
  }
  // Waits one particle lifetime past the end so the last particles can finish: end tick 300 and a
  // 120-tick life terminate after tick 420.
  if (!m_active && GetSystemAliveFrames() > m_endTick + SecondsToTicks(m_partLifetime)) Terminate();
}

void CParticleSystem::UpdateState() {
  if (m_ringSize <= 0) return;
  const float end = (!m_active && m_age > m_endTick) ? m_endTick : m_age;
  const auto target = static_cast<float>(static_cast<int>(end + 0.5f));
  // Taken from the manager and written back after the loop, so state-based systems continue one
  // common random sequence.
  uint32_t state = CPSManager::GetStateBasedSeed();
  const CProcParticleDef& def = *m_def;
  const CMatrix& world = GetTMLocalToWorld();
  const int perEvent = GetEmissionRate();
  // m_ringLastEmission holds the tick of the next emission due. With target 13, delay 6 and a
  // start of 0, this emits for ticks 0, 6 and 12 and leaves 18.
  while (target >= m_ringLastEmission) {
    for (int i = 0; i < perEvent; ++i) {
      // The draws go x, y, z for position and then for velocity; another order would give
      // different particles from the same state.
      CVector3 position, velocity;
      for (int axis = 0; axis < 3; ++axis)
        position[axis] = def.GetLocMin()[axis] +
                         ParticleRandom::Draw(state) * (def.GetLocMax()[axis] - def.GetLocMin()[axis]);
      for (int axis = 0; axis < 3; ++axis)
        velocity[axis] = def.GetVelMin()[axis] +
                         ParticleRandom::Draw(state) * (def.GetVelMax()[axis] - def.GetVelMin()[axis]);
      // Stored in world space at emission, so moving the system later does not drag these
      // particles along.
      m_ring[m_ringNext] = RingEntry{world.TransformPoint(position), world.TransformVector(velocity)};
      m_ringNext = (m_ringNext + 1) % m_ringSize;
    }
    m_ringLastEmission += static_cast<float>(GetEmissionDelay());
  }
  CPSManager::SetStateBasedSeed(state);
}

void CParticleSystem::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  // Bounds are local, so a system without its own velocity needs them only once; a moved node just
  // refreshes the world centre.
  if (m_alive && (m_moving || !m_boundsValid)) UpdateBoundingBox();
}

void CParticleSystem::UpdateBoundingBox() {
  const CProcParticleDef& def = *m_def;
  const float base = GetParticleLifetime();
  for (int i = 0; i < 3; ++i) {
    // Displacement by acceleration at the end of life: with base 2, acceleration 3 and delta 0.5
    // it is 12 + 4 = 16.
    const float motion = base * base * m_accel[i] + base * base * base * m_accelerationDelta[i];
    const float low = def.GetLocMin()[i] + base * def.GetVelMin()[i] + motion;
    const float high = def.GetLocMax()[i] + base * def.GetVelMax()[i] + motion;
    // Start and end positions are both covered, and comparing all four values holds even when the
    // motion reverses their order.
    m_boundsMin[i] = std::min({def.GetLocMin()[i], def.GetLocMax()[i], low, high});
    m_boundsMax[i] = std::max({def.GetLocMin()[i], def.GetLocMax()[i], low, high});
  }
  // An end scale below 1 counts as 1, since the particle begins at full size: width 2 grows the
  // box by 6 at scale 3 and by 2 at scale 0.5.
  const float growth = std::max(def.GetSizeMaxWidth() * std::max(def.GetEndScaleX(), 1.0f),
                                def.GetSizeMaxHeight() * std::max(def.GetEffectiveEndScaleY(), 1.0f));
  for (int i = 0; i < 3; ++i) {
    m_boundsMin[i] -= growth;
    m_boundsMax[i] += growth;
  }
  m_centre = (m_boundsMin + m_boundsMax) * 0.5f;
  m_radius = m_centre.Distance(m_boundsMax);
  m_worldCentre = GetTMLocalToWorld().TransformPoint(m_centre);
  m_boundsValid = true;
}

bool CParticleSystem::_IsVisible(CDrawContext& drawContext) const {
  if (!m_alive) return false;
  const uint8_t player = ViewPlayerIndex(drawContext);
  if (!IsVisibleByPlayer(player)) return false;
  if (GetViewPlayer() >= 0 && player != GetViewPlayer()) return false;
  // Ring particles stay where they were emitted while the bounds follow the node, so the bounds
  // cannot be used to cull them.
  if (m_def->StateBased()) return true;
  if (!drawContext.IsSphereInView(m_worldCentre, m_radius)) return false;
  CCamera* camera = drawContext.GetCamera();
  if (camera == nullptr) return true;
  // The definition's near and far zero distances along the view direction.
  const CVector3 front = camera->GetTMLocalToWorld().GetFront();
  const float depth = (m_worldCentre - camera->GetPosition()).Dot(front);
  // Hidden only when the whole sphere lies before the near distance: depth 10 and radius 3 reach
  // 13, short of 15. A distance of 0 means unset.
  if (m_def->NearClip() != 0.0f && depth + m_radius < m_def->NearClip()) return false;
  if (m_def->FarClip() != 0.0f && depth - m_radius > m_def->FarClip()) return false;
  // The same planes against the box itself, which fits a long thin system (rain, a
  // plume) far closer than its sphere.
  const ParticleBounds box = WorldBounds();
  const CFrustum& frustum = camera->GetWorldFrustum();
  // Lying wholly outside a single plane is enough to reject the box. The loop relies on the plane
  // constants being consecutive from kNear to kBottom.
  for (int plane = CFrustum::kNear; plane <= CFrustum::kBottom; ++plane)
    if (box.IsOutside(frustum.GetPlane(plane))) return false;
  const float reach = box.Reach(front);
  if (m_def->NearClip() != 0.0f && depth + reach < m_def->NearClip()) return false;
  if (m_def->FarClip() != 0.0f && depth - reach > m_def->FarClip()) return false;
  return true;
}

ParticleBounds CParticleSystem::WorldBounds() const {
  const CMatrix& world = GetTMLocalToWorld();
  const CVector3 half = (m_boundsMax - m_boundsMin) * 0.5f;
  ParticleBounds box;
  box.centre = m_worldCentre;
  box.halfAxes[0] = world.GetRight() * half.x;
  box.halfAxes[1] = world.GetFront() * half.y;
  box.halfAxes[2] = world.GetUp() * half.z;
  return box;
}

void CParticleSystem::Draw(CDrawContext& drawContext) {
  // Because BeginUpdate rounds its steps up, the window start can pass the age when particles are
  // short-lived: life 3, age 4 and delay 6 put it at 6. Nothing is drawn until the age catches up.
  if (!m_alive || m_age < m_windowStart || !_IsVisible(drawContext)) return;
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  if (m_distortion) {
    CRefraction::GetScreenThisFrame(drawContext);
    CRefraction::SetupDistortionParticlesThisFrame(drawContext);
  }
  const CCamera* camera = drawContext.GetCamera();
  // Squared distance sorts in the same order as distance and needs no square root.
  command->sortKey1 = camera != nullptr ? camera->GetPosition().DistanceSquared(GetPosition()) : 0.0f;
  command->sortKey2 = m_def->GetDepthBias();
  command->execute = &CParticleSystem::ExecuteDraw;
  // The command carries only a 32-bit reference, which ExecuteDraw turns back into a pointer, so
  // the system has to outlive the command.
  command->args[0] = kestrel::ToConsole(this);
  // A system placed in another bin (a first-person weapon's) draws there.
  const int bin = GetPrimaryBin() != 0 ? GetPrimaryBin() : m_renderBin;
  drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(bin), command);
}

void CParticleSystem::ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments) {
  const CParticleSystem* system = kestrel::ToHost<CParticleSystem>(arguments[0]);
  if (system != nullptr && drawContext != nullptr) system->Render(*drawContext);
}
