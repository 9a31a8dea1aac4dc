/*
 * Builds hit boxes per character data set, shares them through a fixed cache, and answers rays
 * against them. An instance asks the cache for its definition when constructed. Each frame of use
 * then runs in order: Pose stores the character's matrix and moves the shared boxes to the joints,
 * and CastRay brings a world segment into that character's frame and tests the boxes. Instances
 * with the same data share one set of posed boxes, so pose an instance just before casting at it.
 */
#include "world/CollisionDefinition.h"

#include <cstring>
#include <memory>

#include "core/CQuaternion.h"
#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "world/CharacterCollisionData.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace kit = kestrel::physics;

namespace Physics::Character {

namespace {

// Owns the definitions; instances keep raw pointers into it, so none may be posed or cast at after
// ShutdownClass.
std::unique_ptr<CollisionDefinition> s_cache[CollisionDefinition::kCacheSize];
// Rows are difficulties, columns are HitZone values; everything is unscaled until SetHitZoneScales
// runs.
float s_hitZoneScales[4][CollisionDefinition::kNumHitZones] = {
    {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};

// The first four values index the factor arrays, so their order must match the columns; kUnscaled
// must never be used as an index.
enum HitZone { kHead = 0, kTorso = 1, kArms = 2, kLegs = 3, kUnscaled = -1 };

// Exact, case-sensitive match; a joint in none of the lists keeps the size given in the data.
HitZone ZoneOf(const char* joint) {
  static const char* const kHeads[] = {"JO_head", "JO_neck"};
  static const char* const kTorsos[] = {"JO_thoracic", "JO_lumbar2", "JO_pelvis"};
  static const char* const kArmJoints[] = {"JO_shoulder_L", "JO_shoulder_R", "JO_elbow_L",
                                           "JO_elbow_R",    "JO_wrist_L",    "JO_wrist_R"};
  static const char* const kLegJoints[] = {"JO_hip_L", "JO_hip_R", "JO_knee_L", "JO_knee_R", "JO_ankle_L", "JO_ankle_R"};
  for (const char* name : kHeads) if (std::strcmp(joint, name) == 0) return kHead;
  for (const char* name : kTorsos) if (std::strcmp(joint, name) == 0) return kTorso;
  for (const char* name : kArmJoints) if (std::strcmp(joint, name) == 0) return kArms;
  for (const char* name : kLegJoints) if (std::strcmp(joint, name) == 0) return kLegs;
  return kUnscaled;
}

// Limbs keep their longest size and scale the other two.
CVector3 ScaleLimb(const CVector3& half, float factor) {
  int longest;
  if (half.x > half.y) longest = half.x > half.z ? 0 : 2;
  else longest = half.y > half.z ? 1 : 2;
  CVector3 scaled = half * factor;
  scaled[longest] = half[longest];
  return scaled;
}

CVector3 Read(const kestrel::be_f32* v) { return {v[0], v[1], v[2]}; }

// A zero vector comes back unchanged, which avoids dividing by zero.
CVector3 NormalizedOrSame(const CVector3& v) {
  const float length = v.Length();
  return length != 0.0f ? v * (1.0f / length) : v;
}

}  // namespace

void CollisionDefinition::InitClass() {
  for (auto& slot : s_cache) slot.reset();
}

void CollisionDefinition::ShutdownClass() {
  for (auto& slot : s_cache) {
    // Resetting the slot frees only the object; the kit's shape references have to be given back
    // first.
    if (slot) slot->Release();
    slot.reset();
  }
}

// Factors are read while a definition is being built, so a change does not reach definitions
// already in the cache.
void CollisionDefinition::SetHitZoneScales(int difficulty, const float factors[kNumHitZones]) {
  if (difficulty < 0 || difficulty > 3) return;
  for (int zone = 0; zone < kNumHitZones; ++zone) s_hitZoneScales[difficulty][zone] = factors[zone];
}

// The data pointer alone is the key: on a match the skeleton, group and spare of the request are
// ignored and the first builder's values stay.
CollisionDefinition* CollisionDefinition::FindOrCreateDefinition(const CollisionDefinitionCinfo& cinfo) {
  for (auto& slot : s_cache) {
    if (slot && slot->m_data == cinfo.data) return slot.get();
  }
  for (auto& slot : s_cache) {
    if (!slot) {
      slot = std::make_unique<CollisionDefinition>();
      slot->Build(cinfo);
      return slot.get();
    }
  }
  return nullptr;
}

void CollisionDefinition::Build(const CollisionDefinitionCinfo& cinfo) {
  m_skeleton = cinfo.skeleton;
  m_data = cinfo.data;
  m_collisionGroup = cinfo.collisionGroup;
  m_spare = cinfo.spare;
  // Multiplayer, or a difficulty outside 0 to 3, leaves every factor at 1.
  float factors[kNumHitZones] = {1, 1, 1, 1};
  const int difficulty = g_GameSettings.GetDifficulty();
  if (!g_GameSettings.IsMultiplayer() && difficulty >= 0 && difficulty <= 3) {
    for (int zone = 0; zone < kNumHitZones; ++zone) factors[zone] = s_hitZoneScales[difficulty][zone];
  }
  kit::ShapeId children[kMaxBoxes];
  uint32_t infos[kMaxBoxes];
  const int count = m_data != nullptr ? m_data->GetNumBoxes() : 0;
  for (int i = 0; i < count && m_numBoxes < kMaxBoxes; ++i) {
    const ORVO::Character::CollisionBox& box = m_data->GetBox(i);
    const char* joint = m_data->GetJointName(i);
    // A box whose joint the skeleton lacks gives no hit box.
    const int jointIndex = m_skeleton != nullptr ? m_skeleton->FindHitBoxJoint(joint) : -1;
    // Skipped boxes leave no gap: if the second of three joints is missing, the third box gets
    // index 1. That index is also the list's child number, which CastRay uses to find the joint.
    if (jointIndex < 0) continue;
    CollisionShape& shape = m_shapes[m_numBoxes];
    shape.jointIndex = jointIndex;
    shape.jointCrc = ZQ::CRC32::CalcString(joint);
    shape.right = Read(box.right);
    shape.front = Read(box.front);
    shape.up = Read(box.up);
    shape.position = Read(box.position);
    shape.halfSizes = Read(box.sizes) * 0.5f;
    switch (ZoneOf(joint)) {
      case kHead: shape.scaledHalfSizes = shape.halfSizes * factors[kHead]; break;
      case kTorso: shape.scaledHalfSizes = shape.halfSizes * factors[kTorso]; break;
      case kArms: shape.scaledHalfSizes = ScaleLimb(shape.halfSizes, factors[kArms]); break;
      case kLegs: shape.scaledHalfSizes = ScaleLimb(shape.halfSizes, factors[kLegs]); break;
      default: shape.scaledHalfSizes = shape.halfSizes; break;
    }
    const kit::ShapeId boxShape = kit::CreateBoxShape(ToKit(shape.scaledHalfSizes), 0.05f);
    // The box sits at the origin until the first Pose moves it.
    shape.transform = kit::CreateTransformShape(boxShape, kit::Quat{}, kit::Vec3{});
    children[m_numBoxes] = shape.transform;
    infos[m_numBoxes] = m_collisionGroup;
    ++m_numBoxes;
  }
  m_list = kit::CreateListShape(children, infos, m_numBoxes);
}

// Clearing the count also turns later Pose and CastRay calls into no-ops.
void CollisionDefinition::Release() {
  kit::RemoveShapeReference(m_list);
  for (int i = 0; i < m_numBoxes; ++i) kit::RemoveShapeReference(m_shapes[i].transform);
  m_list = 0;
  m_numBoxes = 0;
}

void CollisionDefinition::Pose(const IHitBoxSkeleton& skeleton) {
  const CMatrix* matrices = skeleton.GetHitBoxJointMatrices();
  // With no matrices the boxes stay where they were last posed.
  if (matrices == nullptr) return;
  for (int i = 0; i < m_numBoxes; ++i) {
    CollisionShape& shape = m_shapes[i];
    // The definition may be posed from a skeleton other than the one it was built with, so the
    // stored index is checked against this one's joint count.
    if (shape.jointIndex >= skeleton.GetHitBoxJointCount()) continue;
    CMatrix joint = matrices[shape.jointIndex];
    // Done on a copy, and before the box's axes and position go through the matrix.
    joint.YUpToZUp();
    CMatrix placed(true);
    // Normalizing strips the joint's scale from the axes, since the quaternion below needs a pure
    // rotation. Joint scale therefore moves a box's centre but does not resize the box.
    placed.SetRight(NormalizedOrSame(joint.TransformVector(shape.right)));
    placed.SetFront(NormalizedOrSame(joint.TransformVector(shape.front)));
    placed.SetUp(NormalizedOrSame(joint.TransformVector(shape.up)));
    placed.SetPos(joint.TransformPoint(shape.position));
    placed.Orthonormalize();
    CQuaternion rotation;
    rotation.SetFromMatrix(placed);
    kit::SetTransformShapeTransform(shape.transform, ToKit(rotation), ToKit(placed.GetPos()));
  }
}

bool CollisionDefinition::CastRay(const CVector3& from, const CVector3& to, CollisionRayCastOutput& output) const {
  if (m_numBoxes == 0) return false;
  kit::ShapeRayHit hit;
  // Seeding the hit with the caller's values lets one output go through several casts and keep the
  // nearest hit.
  hit.normal = ToKit(output.normal);
  hit.hitFraction = output.hitFraction;
  hit.shapeKey = output.shapeKey;
  const bool struck = kit::CastRayAgainstShape(m_list, ToKit(from), ToKit(to), hit);
  output.normal = FromKit(hit.normal);
  output.hitFraction = hit.hitFraction;
  output.shapeKey = hit.shapeKey;
  // On a miss the joint fields keep what an earlier cast wrote.
  if (!struck) return false;
  // A key of 0xFFFFFFFF becomes -1 here, and the range checks then give joint -1 and CRC 0.
  const int child = static_cast<int>(output.shapeKey);
  output.jointIndex = child >= 0 && child < m_numBoxes ? m_shapes[child].jointIndex : -1;
  output.jointCrc = child >= 0 && child < m_numBoxes ? m_shapes[child].jointCrc : 0;
  return true;
}

CollisionInstance::CollisionInstance(const CollisionInstanceCinfo& cinfo) : m_cinfo(cinfo) {
  m_definition = CollisionDefinition::FindOrCreateDefinition(
      CollisionDefinitionCinfo{cinfo.skeleton, cinfo.data, cinfo.collisionGroup, cinfo.spare});
  const kit::ShapeId sphere = kit::CreateSphereShape(1.0f);
  m_phantom = kit::CreateSimpleShapePhantom(sphere, {}, cinfo.collisionGroup);
  kit::RemoveShapeReference(sphere);
  // World 0 leaves the phantom outside any world, though it can still be moved and is destroyed as
  // usual.
  if (cinfo.world != 0) kit::AddPhantom(cinfo.world, m_phantom);
  kit::AddProperty(m_phantom, kPropertyOwner, reinterpret_cast<uintptr_t>(cinfo.owner));
}

CollisionInstance::~CollisionInstance() { kit::DestroyPhantom(m_phantom); }

void CollisionInstance::SetPosition(const CVector3& position) { kit::SetPhantomPosition(m_phantom, ToKit(position)); }

void CollisionInstance::GetPhantomCenter(CVector3& centre) const {
  kit::Vec3 position;
  kit::Quat rotation;
  kit::GetTransform(m_phantom, position, rotation);
  centre = FromKit(position);
}

// Changes the phantom only; the boxes in the shared list keep the group they were built with.
void CollisionInstance::SetCollisionId(uint32_t id) {
  m_cinfo.collisionGroup = id;
  kit::SetCollisionFilterInfo(m_phantom, id);
}

int CollisionInstance::Pose(int, const IHitBoxSkeleton& skeleton, const CMatrix& matrix) {
  m_matrix = matrix;
  if (m_definition != nullptr) m_definition->Pose(skeleton);
  return 1;
}

bool CollisionInstance::CastRay(const CVector3& from, const CVector3& to, CollisionRayCastOutput& output) const {
  if (m_definition == nullptr) return false;
  CMatrix inverse;
  // A matrix that cannot be inverted counts as a miss. The hit fraction needs no conversion back,
  // because it is the same along the segment in both frames.
  if (!inverse.Inverse(m_matrix)) return false;
  return m_definition->CastRay(inverse.TransformPoint(from), inverse.TransformPoint(to), output);
}

}  // namespace Physics::Character
