/*
 * Drives a character's pose from simulated rigid bodies. Create only stores the request; the first
 * usable EvalPose calls Initialize, which builds bodies at the character's current pose, joins
 * them, adds them to the physics world and gives them the replaced task's motion and any blast or
 * hit impulse. Each EvalPose then closes gaps between joined bodies, turns body transforms into
 * joint records and reports falls, while Busy judges from frame count and kinetic energy whether
 * the ragdoll is still going. Bodies are looked up by joint, and constraints refer to them by
 * their index in m_bodies.
 */
#include "anim/Ragdoll.h"

#include <algorithm>
#include <cmath>

#include "anim/Choreographer.h"
#include "anim/PoolAllocator.h"
#include "anim/data/PoseBuffer.h"
#include "anim/RagdollControlInfo.h"
#include "anim/data/SkeletonData.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "core/CQuaternion.h"
#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "world/CollisionGroupFilter.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace ORVO::Anim::Pose {

namespace AllocatorRagdoll {
constexpr char name[] = "Pool (Ragdoll)";
// Sized for ten ragdolls.
constexpr uint32_t size = 10 * sizeof(Ragdoll);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorRagdoll

namespace kit = kestrel::physics;
using Physics::FromKit;
using Physics::ToKit;

namespace {

// The joints the ragdoll moves: name, whether a hit there pushes its body, and the
// joint of the body it hangs from.
struct JointEntry {
  const char* name;
  bool hit;
  const char* parentBody;
};
// The character root must stay first: m_jointIndex follows this order, and its entry 0 is the
// joint that the root sphere is created for and later found by.
constexpr JointEntry kJoints[Ragdoll::kNumJoints] = {
    {"character_root", true, nullptr},
    {"JO_pelvis", true, "character_root"},
    {"JO_lumbar1", false, nullptr},
    {"JO_lumbar2", false, nullptr},
    {"JO_thoracic", true, "JO_pelvis"},
    {"JO_neck", false, "JO_thoracic"},
    {"JO_head", true, "JO_neck"},
    {"JO_hip_L", true, "JO_pelvis"},
    {"JO_knee_L", true, "JO_hip_L"},
    {"JO_ankle_L", false, nullptr},
    {"JO_hip_R", true, "JO_pelvis"},
    {"JO_knee_R", true, "JO_hip_R"},
    {"JO_ankle_R", false, nullptr},
    {"JO_clavicleScapula_L", false, nullptr},
    {"JO_shoulder_L", true, "JO_thoracic"},
    {"JO_elbow_L", true, "JO_shoulder_L"},
    {"JO_clavicleScapula_R", false, nullptr},
    {"JO_shoulder_R", true, "JO_thoracic"},
    {"JO_elbow_R", true, "JO_shoulder_R"},
};

// The capsule bodies: the ragdoll definition's body id and the joint it moves.
struct BodyEntry {
  uint32_t id;
  const char* joint;
  // Marks the one body that takes a blast alone when the blast is not meant for all bodies.
  bool chest;
};
constexpr BodyEntry kBodies[Ragdoll::kNumBodies] = {
    {344741708u, "JO_pelvis", false},     {794867885u, "JO_thoracic", true},    {3042412652u, "JO_neck", false},
    {3836957124u, "JO_hip_L", false},     {3545413207u, "JO_hip_R", false},     {2056990648u, "JO_knee_L", false},
    {1128746067u, "JO_knee_R", false},    {1046212048u, "JO_shoulder_L", false}, {2206559037u, "JO_elbow_L", false},
    {121396363u, "JO_shoulder_R", false}, {3884446430u, "JO_elbow_R", false},
};

// The joints between them: the ragdoll definition's joint id, parent and child.
struct ConstraintEntry {
  uint32_t id;
  // Becomes body A of the constraint, the side Rescue moves when the pair has come apart.
  const char* parent;
  const char* child;
};
constexpr ConstraintEntry kConstraints[Ragdoll::kNumConstraints] = {
    {1411213326u, "JO_pelvis", "JO_thoracic"},     {4266567017u, "JO_thoracic", "JO_neck"},
    {937797954u, "JO_pelvis", "JO_hip_L"},         {3259857209u, "JO_pelvis", "JO_hip_R"},
    {937903433u, "JO_thoracic", "JO_shoulder_L"},  {554775598u, "JO_thoracic", "JO_shoulder_R"},
    {3497313211u, "JO_shoulder_L", "JO_elbow_L"},  {2590786810u, "JO_shoulder_R", "JO_elbow_R"},
    {1467015216u, "JO_hip_L", "JO_knee_L"},        {2421350484u, "JO_hip_R", "JO_knee_R"},
};


// A body's transform as a matrix (row vectors, as the game's).
CMatrix BodyMatrix(kit::ObjectId body) {
  kit::Vec3 position;
  kit::Quat rotation;
  kit::GetTransform(body, position, rotation);
  CMatrix matrix(true);
  // Negating w has the same effect as negating x, y and z: it inverts the rotation. RigidOf goes
  // the opposite way through ToKit, and the two conversions must undo each other, or a body would
  // be read back with another orientation than it was given.
  CQuaternion(rotation.x, rotation.y, rotation.z, -rotation.w).GetMatrix(matrix);
  matrix.SetPos(FromKit(position));
  return matrix;
}

// The rigid part of a matrix (its axes made unit and square) as a kit transform.
void RigidOf(const CMatrix& matrix, kit::Vec3& position, kit::Quat& rotation) {
  CMatrix axes = matrix;
  // Only the axes are made orthonormal, which drops the skeleton's scale from the rotation; the
  // position comes from the untouched matrix.
  axes.SetPos(CVector3(0.0f, 0.0f, 0.0f));
  axes.Orthonormalize();
  CQuaternion q;
  q.SetFromMatrix(axes);
  rotation = ToKit(q);
  position = ToKit(matrix.GetPos());
}

// With row vectors the left factor acts first, so Product(model, localToWorld) goes from joint to
// character to world.
CMatrix Product(const CMatrix& a, const CMatrix& b) {
  CMatrix result;
  result.Multiply(a, b);
  return result;
}

CMatrix Inverted(const CMatrix& m) {
  CMatrix result(true);
  // A matrix that cannot be inverted yields the identity, so callers always get a usable result.
  if (!result.Inverse(m)) result = CMatrix(true);
  return result;
}

float LengthSquared(const kit::Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

}  // namespace

// Being noexcept, a null from the pool makes the new-expression yield null without running the
// constructor, and Create tests for that.
void* Ragdoll::operator new(std::size_t size) noexcept {
  return AllocatorRagdoll::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void Ragdoll::operator delete(void* block) noexcept { AllocatorRagdoll::g_allocator.Free(block); }

// No body is made here. The joint indices start at -1, which Find treats as having no body, until
// Initialize looks them up.
ORVO::Resource::Pointer<Ragdoll> Ragdoll::Create(const TaskPointer& previous, const CVector3& source, bool allBodies,
                                                 float blastForce, uint32_t hitJointId, float hitImpulse) {
  ORVO::Resource::Pointer<Ragdoll> ragdoll(new Ragdoll);
  if (!ragdoll) return ragdoll;
  ragdoll->m_previous = previous;
  ragdoll->m_source = source;
  ragdoll->m_allBodies = allBodies;
  ragdoll->m_blastForce = blastForce;
  ragdoll->m_hitJointId = hitJointId;
  ragdoll->m_hitImpulse = hitImpulse;
  for (int& joint : ragdoll->m_jointIndex) joint = -1;
  return ragdoll;
}

Ragdoll::~Ragdoll() {
  // The constraints go first, while the bodies they join still exist.
  for (int i = 0; i < m_numConstraints; ++i) kit::RemoveConstraint(m_constraints[i].id);
  for (int i = 0; i < m_numBodies; ++i) {
    const kit::ObjectId body = m_bodies[i].body;
    // Bodies whose world was destroyed went with it.
    if (m_world == 0 || kit::GetObjectWorld(body) == m_world) kit::RemoveEntity(body);
  }
  VOP_free(m_stillLocal);
  VOP_free(m_posed);
}

void Ragdoll::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("Ragdoll\n");
}

kit::ObjectId Ragdoll::GetBody(int joint) const {
  const JointBody* entry = Find(joint);
  return entry != nullptr ? entry->body : 0;
}

int Ragdoll::GetNumBodies() const { return m_numBodies; }

// A joint the skeleton lacks arrives as -1 and has no body. The result points into m_bodies, which
// lets AddConstraints turn it into an index by subtraction.
const Ragdoll::JointBody* Ragdoll::Find(int joint) const {
  if (joint < 0) return nullptr;
  for (int i = 0; i < m_numBodies; ++i) {
    if (m_bodies[i].joint == joint) return &m_bodies[i];
  }
  return nullptr;
}

CMatrix Ragdoll::WorldTransform(const Choreographer& choreographer, int joint) const {
  CMatrix localToWorld(true);
  choreographer.GetClient()->GetTMLocalToWorld(localToWorld);
  return JointInWorld(*choreographer.GetSkeleton(), localToWorld, joint);
}

CMatrix Ragdoll::JointInWorld(const ORVO::Character::Skeleton& skeleton, CMatrix localToWorld, int joint) {
  // The skeleton's matrices are at its scale: the axes are divided by it first.
  const float inverse = skeleton.GetScale() != 0.0f ? 1.0f / skeleton.GetScale() : 1.0f;
  localToWorld.SetRight(localToWorld.GetRight() * inverse);
  localToWorld.SetFront(localToWorld.GetFront() * inverse);
  localToWorld.SetUp(localToWorld.GetUp() * inverse);
  const CMatrix* model = skeleton.GetMatrix(joint);
  // A joint without a matrix falls back to the character's own transform.
  return model != nullptr ? Product(*model, localToWorld) : localToWorld;
}

// The order matters. Bodies are placed from the skeleton's current pose, so they come before
// PoseFromPrevious, which stores the next pose over it. Constraints need both of their bodies, and
// the world gets everything once it is built. Impulses come after ContinueMotion, since that sets
// the bodies' velocities outright and would wipe out a push given earlier. The replaced task is
// let go only after its last evaluation.
void Ragdoll::Initialize(float dt, Choreographer& choreographer) {
  ORVO::Character::Skeleton& skeleton = *choreographer.GetSkeleton();
  for (int i = 0; i < kNumJoints; ++i) m_jointIndex[i] = skeleton.FindJoint(kJoints[i].name);
  m_world = Physics::g_phkWorld;
  // The bodies start where the character's current pose puts them.
  AddRootSphere(choreographer);
  AddCapsules(choreographer);
  AddConstraints(skeleton);
  AddToWorld();
  // They move on as the replaced task would have moved them this frame.
  CMatrix next(true);
  if (PoseFromPrevious(dt, choreographer, next)) ContinueMotion(dt, skeleton, next);
  SaveStillPose(skeleton);
  ApplyInitialImpulses(choreographer);
  m_previous = nullptr;
  m_pelvisJoint = skeleton.FindJoint("JO_pelvis");
  m_initialized = true;
}

bool Ragdoll::PoseFromPrevious(float dt, const Choreographer& choreographer, CMatrix& next) {
  ORVO::Character::Skeleton& skeleton = *choreographer.GetSkeleton();
  // Returning false leaves the bodies at rest, as there is then no next pose to move them toward.
  if (!m_previous || skeleton.GetData() == nullptr) return false;
  ORVO::Character::PoseBuffer scratch;
  // The scratch pose starts as the still pose, so a joint the task does not write still has a
  // defined record.
  skeleton.GetStillPose(scratch.data, nullptr);
  m_previous->EvalPose(dt, scratch.data);
  // The task's root motion carries the character on: its translation turned by his
  // heading, its turn added to the heading.
  CVector3 translation;
  float turn = 0.0f;
  Choreographer::ComputeRootDeltaTransform(scratch.data, translation, turn);
  CVector3 position;
  choreographer.GetClient()->GetPosition(position);
  const float heading = choreographer.GetClient()->GetOrientation();
  CMatrix rotation;
  rotation.BuildRotZ(heading);
  next.BuildRotZ(heading + turn);
  next.SetPos(position + rotation.TransformVector(translation));
  // ContinueMotion reads the joints' next places from the skeleton, so the evaluated pose has to
  // be stored before this returns.
  skeleton.StorePose(scratch.data);
  return true;
}

void Ragdoll::ContinueMotion(float dt, const ORVO::Character::Skeleton& skeleton, const CMatrix& next) {
  // Each moving body gets the velocities that bring it to its joint's next place in
  // one step of dt; without a step they stay at rest.
  if (!(dt > 0.0f)) return;
  for (int i = 0; i < m_numBodies; ++i) {
    const JointBody& entry = m_bodies[i];
    // A body that cannot move, such as the fixed root sphere, has an inverse mass of 0 and gets no
    // velocity.
    if (kit::GetInverseMass(entry.body) == 0.0f) continue;
    // The body's place that puts its joint there.
    const CMatrix target = Product(Inverted(entry.offset), JointInWorld(skeleton, next, entry.joint));
    kit::Vec3 position;
    kit::Quat rotation;
    RigidOf(target, position, rotation);
    // The last argument is the inverse step, which turns the distance to go into a speed: 0.1 to
    // cover in 1/30 s needs 0.1 x 30 = 3.
    kit::ApplyHardKeyFrame(entry.body, position, rotation, 1.0f / dt);
  }
}

void Ragdoll::SaveStillPose(const ORVO::Character::Skeleton& skeleton) {
  m_numJointsSaved = std::min(skeleton.GetNumJoints(), ORVO::Character::kMaxPoseJoints);
  // Room for at least one matrix is requested even when the skeleton has no joints. Both buffers
  // hold m_numJointsSaved matrices, and WritePose stays within that count.
  const int32_t bytes = static_cast<int32_t>(sizeof(CMatrix)) * (m_numJointsSaved > 0 ? m_numJointsSaved : 1);
  m_stillLocal = static_cast<CMatrix*>(VOP_alloc("Ragdoll still pose", bytes, 0x400));
  m_posed = static_cast<CMatrix*>(VOP_alloc("Ragdoll pose", bytes, 0x400));
  if (m_stillLocal == nullptr) return;
  // Each joint's still pose relative to its parent (the identity without skeleton data).
  const ORVO::Character::SkeletonData* data = skeleton.GetData();
  ORVO::Character::PoseBuffer still;
  if (data != nullptr) data->GetStillPose(still.data, nullptr);
  for (int joint = 0; joint < m_numJointsSaved; ++joint) {
    const int parent = data != nullptr ? data->GetParent(joint) : -1;
    m_stillLocal[joint] = CMatrix(true);
    // A joint without a parent keeps the identity, since its still record is not relative to
    // another joint.
    if (parent >= 0) {
      ORVO::Character::PoseRecordToMatrix(ORVO::Character::PoseJoint(still.data, joint), m_stillLocal[joint]);
    }
  }
}

void Ragdoll::AddBody(const Choreographer& choreographer, int joint, kit::RigidBodyCinfo& cinfo) {
  const CMatrix world = WorldTransform(choreographer, joint);
  RigidOf(world, cinfo.position, cinfo.rotation);
  const kit::ObjectId body = kit::CreateRigidBody(cinfo);
  // A failed creation leaves m_numBodies as it was, which is how AddCapsules notices it.
  if (body == 0) return;
  JointBody& entry = m_bodies[m_numBodies++];
  entry.joint = joint;
  entry.body = body;
  // The offset is the joint's matrix as seen from the body, so offset x body gives the joint back.
  // ContinueMotion solves this for the body and WritePose for the joint. It also holds the scale
  // that RigidOf removed.
  entry.offset = Product(world, Inverted(BodyMatrix(body)));
}

void Ragdoll::AddRootSphere(const Choreographer& choreographer) {
  // The root sphere: fixed, colliding with nothing, at the root joint.
  if (m_jointIndex[0] < 0) return;
  const kit::ShapeId sphere = kit::CreateSphereShape(kSphereRadius);
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = sphere;
  kit::SetShapeVolumeMassProperties(sphere, kSphereMass, cinfo);
  cinfo.motionType = kit::MOTION_FIXED;
  cinfo.friction = kSphereFriction;
  cinfo.angularDamping = kRigidBodyAngularDamping;
  cinfo.collisionFilterInfo = CLSN_ID_NONE;
  AddBody(choreographer, m_jointIndex[0], cinfo);
  // Drops the reference that creating the shape gave this method, once the body has been made from
  // it.
  kit::RemoveShapeReference(sphere);
}

void Ragdoll::AddCapsules(const Choreographer& choreographer) {
  // The capsules, from the level's definitions, in this ragdoll's collision group:
  // its own bodies do not collide with each other.
  const ORVO::Character::Skeleton& skeleton = *choreographer.GetSkeleton();
  // The group fills the upper 16 bits and the collision layer the lower ones: group 5 gives
  // 0x00050000 combined with the layer. One value is taken per ragdoll and shared by all its
  // capsules.
  const uint32_t filter = (CollisionGroupFilter::TakeSystemGroup() << 16) | CLSN_ID_ENVIRONMENT_ONLY;
  const Control::RagdollControlInfo& definitions = *Control::RagdollControlInfo::Instance();
  for (const BodyEntry& entry : kBodies) {
    const int joint = skeleton.FindJoint(entry.joint);
    kit::RigidBodyCinfo cinfo;
    // A body is left out when the skeleton lacks the joint, when the joint has a body already or
    // when the level has no definition for the id; the rest of the ragdoll is still built.
    if (joint < 0 || Find(joint) != nullptr || !definitions.GetRigidBodyInfo(entry.id, cinfo)) continue;
    cinfo.collisionFilterInfo = filter;
    const int index = m_numBodies;
    AddBody(choreographer, joint, cinfo);
    // The chest index is set only if AddBody really added an entry, so it cannot point at a body
    // that failed.
    if (entry.chest && m_numBodies > index) m_chestBody = index;
  }
}

void Ragdoll::AddConstraints(const ORVO::Character::Skeleton& skeleton) {
  const Control::RagdollControlInfo& definitions = *Control::RagdollControlInfo::Instance();
  for (const ConstraintEntry& entry : kConstraints) {
    const JointBody* parent = Find(skeleton.FindJoint(entry.parent));
    const JointBody* child = Find(skeleton.FindJoint(entry.child));
    kit::RagdollConstraintCinfo cinfo;
    // A pair missing a body or a definition is left unjoined, so a partly defined ragdoll falls in
    // separate pieces.
    if (parent == nullptr || child == nullptr || !definitions.GetRagdollConstraintInfo(entry.id, cinfo)) continue;
    cinfo.bodyA = parent->body;
    cinfo.bodyB = child->body;
    const kit::ConstraintId id = kit::CreateRagdollConstraint(cinfo);
    if (id == 0) continue;
    Joint& joint = m_constraints[m_numConstraints++];
    joint.id = id;
    // Indices are stored rather than pointers. The pivots are kept as well, because Rescue
    // measures the gap between them.
    joint.bodyA = static_cast<int>(parent - m_bodies);
    joint.bodyB = static_cast<int>(child - m_bodies);
    joint.pivotInA = cinfo.pivotInA;
    joint.pivotInB = cinfo.pivotInB;
  }
}

void Ragdoll::AddToWorld() {
  // Without a world the bodies and constraints exist but are not simulated.
  if (m_world == 0) return;
  for (int i = 0; i < m_numBodies; ++i) kit::AddEntity(m_world, m_bodies[i].body);
  for (int i = 0; i < m_numConstraints; ++i) kit::AddConstraint(m_world, m_constraints[i].id);
  // A split-screen match skips the overlap test.
  if (g_GameSettings.IsMultiplayer()) return;
  for (int i = 0; i < m_numBodies; ++i) {
    // One overlapping body is enough to make Busy return false from then on.
    if (kit::HasPenetrations(m_bodies[i].body)) m_penetrating = true;
  }
}

void Ragdoll::ApplyInitialImpulses(const Choreographer& choreographer) {
  const ORVO::Character::Skeleton& skeleton = *choreographer.GetSkeleton();
  const CVector3 chest = WorldTransform(choreographer, skeleton.FindJoint("JO_thoracic")).GetPos();
  const CVector3 d = chest - m_source;
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // All pushes share the direction from the source to the chest. A source exactly at the chest
  // gives a zero vector, so neither blast nor hit moves anything.
  const CVector3 u = distance > 0.0f ? d * (1.0f / distance) : CVector3(0.0f, 0.0f, 0.0f);
  if (m_blastForce > 0.0f) {
    const float strength = 100.0f * m_blastForce * (m_allBodies ? 0.5f : 1.0f);
    // Full strength up to 0.75, then a tenth less per unit, reaching zero at 10.75. With a blast
    // force of 1 at distance 2.75 the falloff is 0.8, and the chest alone gets 0.8 x 10 x 100 =
    // 800; with all bodies each gets 400.
    float falloff = distance <= 0.75f ? 1.0f : 1.0f - 0.1f * (distance - 0.75f);
    if (falloff < 0.0f) falloff = 0.0f;
    for (int i = 0; i < m_numBodies; ++i) {
      if (i != m_chestBody && !m_allBodies) continue;
      const CVector3 at = WorldTransform(choreographer, m_bodies[i].joint).GetPos();
      kit::ApplyPointImpulse(m_bodies[i].body, ToKit(u * (falloff * 10.0f * strength)), ToKit(at));
    }
  }
  if (m_hitJointId != 0 && m_hitImpulse > 0.0f) {
    // The struck joint, or the first joint above it that a hit moves.
    const ORVO::Character::SkeletonData* data = skeleton.GetData();
    // Climbs from the struck joint until one marked as movable by a hit is found: a hit on
    // JO_ankle_L, which is not marked, passes to its parent. The walk also ends at joint 0 or when
    // the skeleton has no usable parent data.
    for (int joint = skeleton.FindJoint(m_hitJointId); joint >= 0;) {
      bool chosen = false;
      for (int i = 0; i < kNumJoints; ++i) chosen = chosen || (m_jointIndex[i] == joint && kJoints[i].hit);
      if (chosen) {
        if (const JointBody* body = Find(joint)) kit::ApplyLinearImpulse(body->body, ToKit(u * m_hitImpulse));
        break;
      }
      if (joint == 0 || data == nullptr || joint >= data->GetNumJoints()) break;
      joint = data->GetParent(joint);
    }
  }
}

// Pulls joined bodies together when their pivots are more than 0.02 apart (0.0004 is the square).
// A first body moving at 10 or more, or spinning at 50 or more, is left to the solver. Transforms
// are read afresh for each constraint, so a later one sees the moves made for the earlier ones.
void Ragdoll::Rescue() {
  for (int i = 0; i < m_numConstraints; ++i) {
    const Joint& joint = m_constraints[i];
    const kit::ObjectId a = m_bodies[joint.bodyA].body;
    const kit::ObjectId b = m_bodies[joint.bodyB].body;
    const CMatrix matrixA = BodyMatrix(a);
    const CMatrix matrixB = BodyMatrix(b);
    const CVector3 pivotA = matrixA.TransformPoint(FromKit(joint.pivotInA));
    const CVector3 pivotB = matrixB.TransformPoint(FromKit(joint.pivotInB));
    const CVector3 apart = pivotA - pivotB;
    if (apart.x * apart.x + apart.y * apart.y + apart.z * apart.z <= 0.0004f) continue;
    if (LengthSquared(kit::GetLinearVelocity(a)) >= 100.0f || LengthSquared(kit::GetAngularVelocity(a)) >= 2500.0f)
      continue;
    // The first body moves by the gap, so that its pivot meets the second's.
    kit::Vec3 position;
    kit::Quat rotation;
    kit::GetTransform(a, position, rotation);
    position = ToKit(FromKit(position) - apart);
    kit::SetTransform(a, position, rotation);
  }
}

void Ragdoll::EvalPose(float dt, float* pose) {
  Choreographer* choreographer = Choreographer::Current();
  ORVO::Character::Skeleton* skeleton = choreographer != nullptr ? choreographer->GetSkeleton() : nullptr;
  if (skeleton == nullptr || choreographer->GetClient() == nullptr) return;
  // Set-up waits until here because it needs the current choreographer and this frame's dt.
  if (!m_initialized) Initialize(dt, *choreographer);
  Rescue();

  // The root: the sphere's place and heading (the character's own without one).
  CMatrix root(true);
  if (const JointBody* sphere = Find(m_jointIndex[0])) {
    root = BodyMatrix(sphere->body);
  } else {
    choreographer->GetClient()->GetTMLocalToWorld(root);
  }
  if (pose != nullptr) WritePose(*skeleton, root, pose);

  float energy = 0.0f;
  for (int i = 0; i < m_numBodies; ++i) {
    const float inverseMass = kit::GetInverseMass(m_bodies[i].body);
    // Fixed bodies report an inverse mass of 0; they count as mass 0 here and add no energy.
    const float mass = inverseMass > 0.0f ? 1.0f / inverseMass : 0.0f;
    energy += 0.5f * mass * LengthSquared(kit::GetLinearVelocity(m_bodies[i].body));
  }

  const kit::ObjectId pelvis = GetBody(m_pelvisJoint);
  uint32_t value = 0;
  if (m_fall.Step(pelvis != 0 ? FromKit(kit::GetLinearVelocity(pelvis)) : CVector3(0.0f, 0.0f, 0.0f), m_frameCount,
                  value)) {
    ORVO::Character::Opcode opcode{};
    opcode.type = kBodyFallOpcode;
    opcode.parameterLow = static_cast<uint16_t>(value);
    choreographer->HandleOpcode(opcode);
  }

  // Stored before the floor check below, which may overwrite it with 0.
  m_kineticEnergy = energy;
  kit::Vec3 pelvisPosition;
  kit::Quat pelvisRotation;
  if (pelvis != 0) {
    kit::GetTransform(pelvis, pelvisPosition, pelvisRotation);
    // A pelvis that has dropped below the floor is put back on it, and the energy is zeroed so
    // that Busy can end the ragdoll once m_frameCount passes 55, without waiting for it to settle.
    if (pelvisPosition.z < kPelvisFloor) {
      pelvisPosition.z = kPelvisFloor;
      kit::SetPosition(pelvis, pelvisPosition);
      m_kineticEnergy = 0.0f;
    }
  }
  // Counted after the fall check, so Step sees the number of evaluations already finished.
  ++m_frameCount;
  // The root sphere goes along with the pelvis.
  if (const JointBody* sphere = Find(m_jointIndex[0]); sphere != nullptr && pelvis != 0) {
    // The sphere is keyframed only for the move and then fixed again. Just its position is set, so
    // it keeps its heading. WritePose has already run, so the root it wrote is where the pelvis
    // was after the previous evaluation.
    kit::SetMotionType(sphere->body, kit::MOTION_KEYFRAMED);
    kit::SetPosition(sphere->body, pelvisPosition);
    kit::SetMotionType(sphere->body, kit::MOTION_FIXED);
  }
}

void Ragdoll::WritePose(const ORVO::Character::Skeleton& skeleton, const CMatrix& root, float* pose) {
  using ORVO::Character::kPoseRotation;
  using ORVO::Character::kPoseScale;
  using ORVO::Character::kPoseTranslation;
  using ORVO::Character::PoseJoint;
  const int count = std::min(m_numJointsSaved, skeleton.GetNumJoints());
  if (m_posed == nullptr || m_stillLocal == nullptr || count == 0) return;
  // Only the turn about Z is taken from the root, so the character frame stays upright however the
  // root is tilted.
  const float heading = std::atan2(root.GetRight().y, root.GetRight().x);
  CMatrix frame(true);
  frame.BuildRot(CVector3(0.0f, 0.0f, 1.0f), heading);
  frame.SetPos(root.GetPos());
  const CMatrix toRoot = Inverted(frame);

  // Each joint relative to the root frame: a joint with a body where its body is, any
  // other where the still pose puts it below its parent.
  const ORVO::Character::SkeletonData* data = skeleton.GetData();
  // Relies on parents having lower indices than their children: m_posed[parent] must already hold
  // this frame's matrix when a joint without a body is hung from it.
  for (int joint = 0; joint < count; ++joint) {
    const int parent = data != nullptr ? data->GetParent(joint) : -1;
    if (joint == 0) {
      m_posed[joint] = CMatrix(true);
    } else if (const JointBody* body = Find(joint)) {
      // From joint to body, from body to world, then from world into the root frame.
      m_posed[joint] = Product(Product(body->offset, BodyMatrix(body->body)), toRoot);
    } else {
      m_posed[joint] = parent >= 0 ? Product(m_stillLocal[joint], m_posed[parent]) : m_stillLocal[joint];
    }
  }
  // Joint 0: the root's world place and heading, its scale undoing the skeleton's.
  const float scale = skeleton.GetScale() != 0.0f ? skeleton.GetScale() : 1.0f;
  float* record = PoseJoint(pose, 0);
  // With a skeleton scale of 2 the record gets 0.5, so the two cancel out.
  for (int axis = 0; axis < 3; ++axis) record[kPoseScale + axis] = 1.0f / scale;
  record[kPoseScale + 3] = 1.0f;
  record[kPoseRotation] = record[kPoseRotation + 1] = 0.0f;
  // A turn about Z as a quaternion uses half the angle: a heading of 90 degrees gives (0, 0,
  // 0.707, 0.707).
  record[kPoseRotation + 2] = std::sin(0.5f * heading);
  record[kPoseRotation + 3] = std::cos(0.5f * heading);
  record[kPoseTranslation] = root.GetPos().x;
  record[kPoseTranslation + 1] = root.GetPos().y;
  record[kPoseTranslation + 2] = root.GetPos().z;
  record[kPoseTranslation + 3] = 1.0f;
  for (int joint = 1; joint < count; ++joint) {
    const int parent = data != nullptr ? data->GetParent(joint) : -1;
    // Pose records are relative to the parent, so the parent's matrix is divided out. For a joint
    // without a body this gives back its still pose.
    const CMatrix local = parent >= 0 ? Product(m_posed[joint], Inverted(m_posed[parent])) : m_posed[joint];
    record = PoseJoint(pose, joint);
    record[kPoseScale] = record[kPoseScale + 1] = record[kPoseScale + 2] = record[kPoseScale + 3] = 1.0f;
    ORVO::Character::MatrixToQuaternion(local, record + kPoseRotation);
    record[kPoseTranslation] = local.m[3][0];
    record[kPoseTranslation + 1] = local.m[3][1];
    record[kPoseTranslation + 2] = local.m[3][2];
    record[kPoseTranslation + 3] = 1.0f;
  }
}

bool Ragdoll::BodyFall::Step(const CVector3& velocity, uint32_t frameCount, uint32_t& value) {
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  const CVector3 change = velocity - previousVelocity;
  // Stored on every call, so that change spans exactly one evaluation.
  previousVelocity = velocity;
  bool report = false;
  // An impact is a velocity change of more than 2 between evaluations (4 is the square). The first
  // two frames only record the velocity for this test.
  if (frameCount >= 2 && change.x * change.x + change.y * change.y + change.z * change.z > 4.0f) {
    const auto frame = static_cast<int32_t>(frameCount);
    if (lastImpactFrame < 0 || frame - lastImpactFrame >= 3) report = true;
    // Updated even for an impact that is not reported, so a run of jolts stays one report: impacts
    // at frames 10, 12 and 14 report once, and one at 17 reports again because 17 - 14 = 3.
    lastImpactFrame = frame;
  }
  // Coming to rest is reported only if nothing has been reported before, so a soft fall still
  // gives one report.
  if (speed < 0.15f && !reported) report = true;
  if (!report) return false;
  reported = true;
  // Graded by the speed left after the impact: below 0.5 gives 0, below 2 gives 1, anything faster
  // 2. A fall from 5 down to 1 in one frame reports 1.
  value = speed < 0.5f ? 0u : speed < 2.0f ? 1u : 2u;
  return true;
}

bool Ragdoll::Busy() {
  if (m_penetrating) return false;
  // Busy through frame 55 whatever the energy, then until the energy falls below 1, and not beyond
  // frame 110. At frame 80 an energy of 5 is still busy; at frame 111 it is not.
  return !(m_frameCount > 55 && (m_kineticEnergy < 1.0f || m_frameCount > 110));
}

}  // namespace ORVO::Anim::Pose
