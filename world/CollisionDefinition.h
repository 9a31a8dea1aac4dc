#pragma once
// Hit boxes of characters. A definition holds the oriented boxes of one character
// type, one per listed joint, scaled in single player by the difficulty's hit-zone
// factors, as a list shape of placed boxes; an instance poses them from its
// character's skeleton and carries a radius-1 sphere phantom so that world rays find
// the character before its boxes are tested. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "platform/physics/PhysicsIds.h"
#include "world/IHitBoxSkeleton.h"

class SceneNode;
namespace ORVO::Character {
struct CollisionData;
}  // namespace ORVO::Character

namespace Physics::Character {

struct CollisionShape {
  int jointIndex = -1;
  uint32_t jointCrc = 0;
  CVector3 right{1, 0, 0}, front{0, 1, 0}, up{0, 0, 1}, position{0, 0, 0};
  CVector3 halfSizes{0, 0, 0};  // unscaled
  CVector3 scaledHalfSizes{0, 0, 0};
  kestrel::physics::ShapeId transform = 0;  // the placed box in the list
};

struct CollisionDefinitionCinfo {
  const IHitBoxSkeleton* skeleton = nullptr;
  const ORVO::Character::CollisionData* data = nullptr;
  uint32_t collisionGroup = 0;
  uint32_t spare = 0;
};

// A ray's hit on the boxes: where along the segment (1: no hit; a cast keeps a hit
// only nearer than the fraction it is given), the struck box's normal in the
// character's frame, the struck box's child key and its joint.
struct CollisionRayCastOutput {
  float hitFraction = 1.0f;
  CVector3 normal{0.0f, 0.0f, 0.0f};
  uint32_t shapeKey = 0xFFFFFFFFu;
  int jointIndex = -1;
  uint32_t jointCrc = 0;  // the struck box's joint name CRC; 0 for none
};

class CollisionDefinition {
 public:
  static constexpr int kCacheSize = 20;
  static constexpr int kMaxBoxes = 64;
  // Head, torso, arms, legs.
  static constexpr int kNumHitZones = 4;

  // Start-up clears the cache; level end frees every definition.
  static void InitClass();
  static void ShutdownClass();
  // The definition made from the same data, or a new one in the first free slot;
  // null when all 20 are taken.
  static CollisionDefinition* FindOrCreateDefinition(const CollisionDefinitionCinfo& cinfo);
  // The player tuning's hit-zone factors of a difficulty (0 to 3).
  static void SetHitZoneScales(int difficulty, const float factors[kNumHitZones]);

  // Places every box at its joint's current matrix.
  void Pose(const IHitBoxSkeleton& skeleton);
  // The list shape's ray cast in the character's frame; the joint of the box hit.
  bool CastRay(const CVector3& from, const CVector3& to, CollisionRayCastOutput& output) const;

  int GetNumBoxes() const { return m_numBoxes; }
  const CollisionShape& GetShape(int index) const { return m_shapes[index]; }
  const ORVO::Character::CollisionData* GetData() const { return m_data; }

 private:
  void Build(const CollisionDefinitionCinfo& cinfo);
  void Release();

  const IHitBoxSkeleton* m_skeleton = nullptr;
  const ORVO::Character::CollisionData* m_data = nullptr;
  uint32_t m_collisionGroup = 0;
  uint32_t m_spare = 0;
  int m_numBoxes = 0;
  kestrel::physics::ShapeId m_list = 0;
  CollisionShape m_shapes[kMaxBoxes];
};

struct CollisionInstanceCinfo {
  SceneNode* owner = nullptr;
  kestrel::physics::WorldId world = 0;
  const IHitBoxSkeleton* skeleton = nullptr;
  const ORVO::Character::CollisionData* data = nullptr;
  uint32_t collisionGroup = 0;
  uint32_t spare = 0;
};

class CollisionInstance {
 public:
  // Without a definition (a full cache) the instance has no hit boxes: rays miss it.
  explicit CollisionInstance(const CollisionInstanceCinfo& cinfo);
  CollisionInstance(const CollisionInstance&) = delete;
  CollisionInstance& operator=(const CollisionInstance&) = delete;
  ~CollisionInstance();

  void SetPosition(const CVector3& position);
  void GetPhantomCenter(CVector3& centre) const;
  void SetCollisionId(uint32_t id);
  uint32_t GetCollisionId() const { return m_cinfo.collisionGroup; }
  // Keeps the matrix and poses the definition; returns 1.
  int Pose(int unused, const IHitBoxSkeleton& skeleton, const CMatrix& matrix);
  // The world segment taken into the character's frame and tested against the boxes.
  bool CastRay(const CVector3& from, const CVector3& to, CollisionRayCastOutput& output) const;

  bool HasDefinition() const { return m_definition != nullptr; }
  kestrel::physics::ObjectId GetPhantom() const { return m_phantom; }

 private:
  CMatrix m_matrix{true};
  CollisionInstanceCinfo m_cinfo;
  kestrel::physics::ObjectId m_phantom = 0;
  CollisionDefinition* m_definition = nullptr;
};

}  // namespace Physics::Character
