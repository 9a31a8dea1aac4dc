/*
 * Runs particle effects whose particles are meshes. Create admits a system if the pool has room,
 * and the constructor links it into the shared in-use list. BeginUpdate then ages and moves the
 * particles, emits new ones and counts down the system's life, going from active through dying to
 * Terminate. Draw only queues a command; DrawParticles later walks the particle list and draws the
 * mesh once per particle. The system count and the particle count are shared by all systems, so
 * each creation and deletion must keep them in step.
 */
#include "effects/MeshParticleSystem.h"

#include <algorithm>
#include <cstring>

#include "core/CMatrix.h"
#include "core/CQuaternion.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "effects/CMeshParticleDef.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CStaticMesh.h"
#include "scene/CScene.h"

// Head of a doubly linked list threaded through the systems themselves, newest first.
MeshParticleSystem* MeshParticleSystem::s_inUse = nullptr;
int MeshParticleSystem::s_capacity = MeshParticleSystem::kMinimumPoolCapacity;
int MeshParticleSystem::s_used = 0;
// Live particles of all systems together, which EmitOne holds to kParticleCap.
int MeshParticleSystem::s_activeParticles = 0;

using kestrel::core::kDegreesToRadians;

namespace {

// A value around `centre` within ± `spread`, from the platform random source.
float Around(float centre, float spread) { return centre + MathFunRandomReal(-spread, spread); }

// The larger bounding radius of the mesh's present models; 0 without a mesh.
float MeshRadius(const CMeshParticleDef& def) {
  const CStaticMesh* mesh = def.GetStaticMesh();
  if (mesh == nullptr) return 0.0f;
  float radius = 0.0f;
  for (int i = 0; i < CStaticMesh::kNumModels; ++i)
    if (mesh->GetModel(i) != nullptr) radius = std::max(radius, mesh->GetModelRadius(i));
  return radius;
}

}  // namespace

void MeshParticleSystem::StartPool(int requested) {
  s_capacity = std::max(requested, kMinimumPoolCapacity);
  // Expects that no particles are left from before: deleting one after this reset would take the
  // count below 0.
  s_activeParticles = 0;
}

void MeshParticleSystem::DeInit() {
  while (s_inUse != nullptr) {
    MeshParticleSystem* system = s_inUse;
    // One already queued for destruction is the queue's to destroy; it leaves the pool
    // list here so that it is not destroyed twice.
    s_inUse = system->m_nextInUse;
    if (s_inUse != nullptr) s_inUse->m_previous = nullptr;
    // With its links cleared and the head moved on, the system fails the destructor's pool test,
    // so a later destruction neither unlinks it again nor lowers s_used.
    system->m_previous = system->m_nextInUse = nullptr;
    system->DeleteParticles();
    if (system->m_alive) {
      system->m_alive = false;
      delete system;
    }
  }
  s_used = 0;
  s_activeParticles = 0;
}

// Class 0 is admitted only while kLowPriorityReserve slots are free, which leaves the last ones to
// higher classes; those need a single free slot. A negative class is never admitted.
bool MeshParticleSystem::Admits(int priorityClass, int freeSlots) {
  if (priorityClass < 0) return false;
  if (priorityClass == 0) return freeSlots >= kLowPriorityReserve;
  return freeSlots >= 1;
}

// Returns null when the pool turns the definition down, so callers must check.
MeshParticleSystem* MeshParticleSystem::Create(CMeshParticleDef& def) {
  if (!Admits(def.GetPriority(), s_capacity - s_used)) return nullptr;
  return new MeshParticleSystem(def);
}

MeshParticleSystem::MeshParticleSystem(CMeshParticleDef& def) : m_def(&def) {
  // Starting with a full interval's count lets the first batch emit at once instead of only
  // building up the fraction.
  m_emissionAccumulator = def.GetEmissionCount();
  m_lifeTimer = def.GetSystemLife() + MathFunRandomReal(-def.GetSystemLifeVariance(), def.GetSystemLifeVariance());
  // A defined life of exactly 0 means endless. The timer set above is then not counted down until
  // DeActivate gives it a new value.
  m_eternal = def.GetSystemLife() == 0.0f;
  m_nextInUse = s_inUse;
  if (s_inUse != nullptr) s_inUse->m_previous = this;
  s_inUse = this;
  ++s_used;
}

MeshParticleSystem::~MeshParticleSystem() {
  DeleteParticles();
  // The head of the list has no previous system either, so it is recognised by comparing it with
  // s_inUse.
  const bool inPool = m_previous != nullptr || s_inUse == this;
  if (!inPool) return;
  (m_previous != nullptr ? m_previous->m_nextInUse : s_inUse) = m_nextInUse;
  if (m_nextInUse != nullptr) m_nextInUse->m_previous = m_previous;
  --s_used;
}

void MeshParticleSystem::Destroy() { delete this; }

void MeshParticleSystem::DeleteParticles() {
  while (m_first != nullptr) {
    Particle* next = m_first->next;
    delete m_first;
    --s_activeParticles;
    m_first = next;
  }
  // Both ends are null afterwards, so the destructor can run this again after Terminate without
  // effect.
  m_last = nullptr;
}

int MeshParticleSystem::GetParticleCount() const {
  int count = 0;
  for (const Particle* p = m_first; p != nullptr; p = p->next) ++count;
  return count;
}

void MeshParticleSystem::DeActivate() {
  m_active = false;
  m_eternal = false;
  m_dying = true;
  // The timer now measures the dying phase: the longest life a particle can draw, so those already
  // out can finish before BeginUpdate terminates the system. A life of 2 with a variance of 0.5
  // gives 2.5 seconds.
  m_lifeTimer = m_def->GetParticleLife() + m_def->GetParticleLifeVariance();
}

void MeshParticleSystem::Terminate() {
  // m_alive is cleared on the first pass, so the system is marked for destruction once even if
  // this is called again.
  if (!m_alive) return;
  m_alive = false;
  DeleteParticles();
  MarkForDestruction(1);
}

void MeshParticleSystem::HandleEvent(ISubject* subject, ESubjectEvent event) {
  // Worked out before the base class handles the event, so the answer does not depend on what that
  // does to the observed subject.
  const bool parentGoing = subject != nullptr && subject == GetObservedSubject() &&
                           (event == SUBJECT_EVENT_MARKED_FOR_DESTRUCTION || event == SUBJECT_EVENT_DESTROYED);
  IParticleSystem::HandleEvent(subject, event);
  if (!parentGoing) return;
  Detach();
  if (m_alive) {
    m_alive = false;
    MarkForDestruction(3);
  }
}

void MeshParticleSystem::BeginUpdate(float dt) {
  IParticleSystem::BeginUpdate(dt);
  if (!m_alive) return;
  const float seconds = dt / kTicksPerSecond;
  // Existing particles move before new ones are emitted, so a new particle keeps its start values
  // until the next update.
  UpdateParticles(seconds);
  if (m_dying) {
    m_lifeTimer -= seconds;
    if (m_lifeTimer <= 0.0f) Terminate();
    return;
  }
  if (m_active) AddParticles(seconds);
  if (!m_eternal) {
    m_lifeTimer -= seconds;
    if (m_lifeTimer <= 0.0f) DeActivate();
  }
}

bool MeshParticleSystem::EmitOne() {
  if (s_activeParticles >= kParticleCap) return false;
  const CMeshParticleDef& def = *m_def;
  auto* p = new Particle{};
  ++s_activeParticles;
  (m_last != nullptr ? m_last->next : m_first) = p;
  m_last = p;
  // A variance as large as the lifetime can give 0: the shortest life is kept above it.
  const float life = std::max(Around(def.GetParticleLife(), def.GetParticleLifeVariance()), 0.001f);
  p->lifeLeft = 1.0f;
  // lifeLeft is a share that runs from 1 to 0, whatever the lifetime: a life of 2 seconds gives a
  // rate of -0.5 per second.
  p->lifeRate = -1.0f / life;
  const CMatrix& world = GetTMLocalToWorld();
  const CVector3& box = def.GetStartBox();
  const CVector3 offset(MathFunRandomReal(-box.x, box.x), MathFunRandomReal(-box.y, box.y),
                        MathFunRandomReal(-box.z, box.z));
  // The position is stored in world space, so a particle already out does not follow when the
  // system moves.
  p->position = world.TransformPoint(def.GetStartPos() + offset);
  const float speed = Around(def.GetStartSpeed(), def.GetSpeedVariance());
  const float spread = def.GetDirSpread();
  CVector3 direction(Around(def.GetStartDir().x, spread), Around(def.GetStartDir().y, spread),
                     Around(def.GetStartDir().z, spread));
  // A zero direction has no length to scale, so such a particle starts at rest whatever its speed.
  if (direction.LengthSquared() > 0.0f) direction.SetLength(speed);
  p->velocity = world.TransformVector(direction);
  const CMeshParticleDef::Turn& yaw = def.GetYaw();
  const CMeshParticleDef::Turn& pitch = def.GetPitch();
  const CMeshParticleDef::Turn& roll = def.GetRoll();
  p->yaw = Around(yaw.start, yaw.variance) * kDegreesToRadians;
  p->pitch = Around(pitch.start, pitch.variance) * kDegreesToRadians;
  p->roll = Around(roll.start, roll.variance) * kDegreesToRadians;
  // Rates are given per third of a second.
  p->yawRate = Around(yaw.rate, yaw.rateVariance) * kDegreesToRadians * 3.0f;
  p->pitchRate = Around(pitch.rate, pitch.rateVariance) * kDegreesToRadians * 3.0f;
  p->rollRate = Around(roll.rate, roll.rateVariance) * kDegreesToRadians * 3.0f;
  p->scale = Around(def.GetScaleStart(), def.GetScaleStartVariance());
  // The rate reaches the end scale just as the life runs out: from 1 to 3 over 2 seconds is 1 per
  // second. The colours below work the same way.
  p->scaleRate = (Around(def.GetScaleEnd(), def.GetScaleEndVariance()) - p->scale) / life;
  const CMeshParticleDef::Rgba& from = def.GetStartColor();
  const CMeshParticleDef::Rgba& to = def.GetEndColor();
  const float start[4] = {from.r, from.g, from.b, from.a};
  const float end[4] = {to.r, to.g, to.b, to.a};
  for (int i = 0; i < 4; ++i) {
    p->colour[i] = start[i];
    p->colourRate[i] = (end[i] - start[i]) / life;
  }
  return true;
}

// Emits a batch for each interval that has passed. A step longer than the interval gives several:
// with the timer at 0, an interval of 0.1 and a step of 0.25, the timer goes -0.25, -0.15, -0.05,
// 0.05, which makes three batches.
void MeshParticleSystem::AddParticles(float seconds) {
  const CMeshParticleDef& def = *m_def;
  m_emissionTimer -= seconds;
  while (m_emissionTimer <= 0.0f) {
    const int n = static_cast<int>(m_emissionAccumulator);
    m_emissionTimer += def.GetEmissionInterval();
    // The fraction left over is carried to the next batch, so a count of 2.5 emits 2, 3, 2, 3 and
    // so on.
    m_emissionAccumulator = m_emissionAccumulator - static_cast<float>(n) + def.GetEmissionCount();
    for (int i = 0; i < n; ++i) {
      if (!EmitOne()) return;  // every mesh particle there may be is alive
      if (GetParticleCount() >= def.GetParticleLimit()) break;
    }
  }
}

void MeshParticleSystem::UpdateParticles(float seconds) {
  const CMeshParticleDef& def = *m_def;
  const float keep = 1.0f - def.GetDamping();
  Particle* previous = nullptr;
  Particle* p = m_first;
  const CVector3 origin = GetPosition();
  // The box starts at the system's own position, so it is valid without particles and always
  // contains that point.
  CVector3 low = origin, high = origin;
  while (p != nullptr) {
    p->lifeLeft += p->lifeRate * seconds;
    p->position = p->position + p->velocity * seconds;
    p->velocity = p->velocity * keep + def.GetAccel() * seconds;
    p->yaw += p->yawRate * seconds;
    p->roll += p->rollRate * seconds;
    p->pitch += p->pitchRate * seconds;
    p->scale += p->scaleRate * seconds;
    for (int i = 0; i < 4; ++i) p->colour[i] += p->colourRate[i] * seconds;
    // Read before the particle may be deleted below.
    Particle* next = p->next;
    if (p->lifeLeft <= 0.0f) {
      (previous != nullptr ? previous->next : m_first) = next;
      // When the tail dies the one before it takes over, or null if the list is now empty; EmitOne
      // appends through m_last and must not find a deleted particle there.
      if (m_last == p) m_last = previous;
      delete p;
      --s_activeParticles;
    } else {
      for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], p->position[i]);
        high[i] = std::max(high[i], p->position[i]);
      }
      previous = p;
    }
    p = next;
  }
  m_centre = (low + high) * 0.5f;
  const float meshReach = 1.2f * (def.GetScaleStart() + def.GetScaleStartVariance()) * MeshRadius(def);
  // The sphere reaches from the box's centre to its corner, plus the mesh's own reach. A box from
  // (0, 0, 0) to (2, 4, 4) has its centre at (1, 2, 2) and a corner distance of 3. The radius is
  // never below 1.
  m_radius = std::max(m_centre.Distance(high) + meshReach, 1.0f);
}

bool MeshParticleSystem::IsRenderNodeVisible(CDrawContext& drawContext) const {
  return m_alive && IsVisibleByPlayer(ViewPlayerIndex(drawContext)) && drawContext.IsSphereInView(m_centre, m_radius);
}

void MeshParticleSystem::Draw(CDrawContext& drawContext) {
  if (!m_alive || m_first == nullptr || m_def->GetStaticMesh() == nullptr || !IsRenderNodeVisible(drawContext))
    return;
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  const CCamera* camera = drawContext.GetCamera();
  // The squared distance sorts the same as the distance and saves a square root.
  command->sortKey1 = camera != nullptr ? camera->GetPosition().DistanceSquared(GetPosition()) : 0.0f;
  command->execute = &MeshParticleSystem::DrawParticles;
  // Command arguments are 32-bit words, so the pointer is stored as a console address and
  // DrawParticles converts it back. The system must still exist when the command runs.
  command->args[0] = kestrel::ToConsole(this);
  drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(kRenderBin), command);
}

void MeshParticleSystem::DrawParticles(CDrawContext* drawContext, uint32_t* arguments) {
  const MeshParticleSystem* system = kestrel::ToHost<MeshParticleSystem>(arguments[0]);
  if (system == nullptr || drawContext == nullptr) return;
  CDrawContext::DrawCommandElement* command = drawContext->GetCurrentCommand();
  CStaticMesh* mesh = system->m_def->GetStaticMesh();
  if (command == nullptr || mesh == nullptr) return;
  const int computation = mesh->IsLightingEnabled() ? CStaticMesh::kLitComputation : CStaticMesh::kUnlitComputation;
  for (const Particle* p = system->m_first; p != nullptr; p = p->next) {
    CQuaternion turn;
    turn.SetFromEuler(p->yaw, p->roll, p->pitch);
    CMatrix matrix;
    turn.GetMatrix(matrix);
    // Only the three axes are scaled; the position is set afterwards in world units and is not
    // affected by the particle's scale.
    matrix.SetRight(matrix.GetRight() * p->scale);
    matrix.SetFront(matrix.GetFront() * p->scale);
    matrix.SetUp(matrix.GetUp() * p->scale);
    matrix.SetPos(p->position);
    // The mesh draws with the matrix its command carries: each particle's in turn.
    static_assert(sizeof(matrix.m) <= sizeof(command->data));
    std::memcpy(command->data, matrix.m, sizeof(matrix.m));
    for (int model = 0; model < CStaticMesh::kNumModels; ++model)
      if (mesh->GetModel(model) != nullptr) mesh->DrawMeshEx(*drawContext, computation, model, nullptr);
  }
}
