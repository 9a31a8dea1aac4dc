#pragma once
// What the soldier benchmarks build alike: the soldiers' body (a six-joint skeleton
// and four hit boxes, written by the writers and restored in place in console memory,
// as a level's would be), the 8 m walls that block their sight rays, and their records
// written as a level stream and read as a level's.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "anim/data/SkeletonData.h"
#include "bench/support/LevelStreamRead.h"
#include "core/CVector3.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/VOP.h"
#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "world/CharacterCollisionData.h"
#include "world/HavokBase.h"

namespace benchsupport {

inline constexpr const char* kSoldierJoints =
    "joint JO_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_thoracic 0 0 0 1.3\n"
    "joint JO_head 0 0 0 1.7\n"
    "joint JO_knee_L 0 0.2 0 0.5\n"
    "joint JO_knee_R 0 -0.2 0 0.5\n";

// The soldiers' skeleton and hit boxes, loaded by Load after the memory has started and
// the collision definitions' class is up; Free unloads them and gives the memory back.
struct SoldierBody {
  uint8_t* skeletonCopy = nullptr;
  const ORVO::Character::SkeletonData* skeleton = nullptr;
  uint8_t* collisionCopy = nullptr;
  const ORVO::Character::CollisionData* collision = nullptr;

  void Load() {
    kestrel::tools::SkeletonSource source;
    std::string error;
    kestrel::tools::ParseSkeletonSource(kSoldierJoints, source, error);
    const std::vector<uint8_t> image = kestrel::tools::WriteSkeletonImage(source);
    // Images restore in place, in console memory.
    skeletonCopy = static_cast<uint8_t*>(VOP_alloc("bench skeleton", static_cast<int32_t>(image.size()), 0));
    std::memcpy(skeletonCopy, image.data(), image.size());
    skeleton = ORVO::Character::SkeletonData::Load(skeletonCopy, static_cast<uint32_t>(image.size()));
    std::vector<kestrel::tools::CharacterCollisionBox> boxes(4);
    const char* names[] = {"JO_head", "JO_thoracic", "JO_knee_L", "JO_knee_R"};
    for (int i = 0; i < 4; ++i) {
      boxes[i].joint = names[i];
      for (float& size : boxes[i].sizes) size = 0.3f;
    }
    const std::vector<uint8_t> bytes = kestrel::tools::WriteCharacterCollisionBlock(boxes);
    collisionCopy = static_cast<uint8_t*>(VOP_alloc("bench collision", static_cast<int32_t>(bytes.size()), 0));
    std::memcpy(collisionCopy, bytes.data(), bytes.size());
    collision = ORVO::Character::CollisionData::Load(collisionCopy, static_cast<uint32_t>(bytes.size()),
                                                     "bench collision");
  }

  void Free() {
    ORVO::Character::SkeletonData::Reset();
    ORVO::Character::CollisionData::UnloadAll();
    if (collisionCopy != nullptr) VOP_free(collisionCopy);
    if (skeletonCopy != nullptr) VOP_free(skeletonCopy);
    *this = SoldierBody{};
  }
};

// An 8 m long, 3 m high, 0.2 m thin fixed wall standing at `at` (its height ignored),
// along X or along Y, in the physics world.
inline kestrel::physics::ObjectId AddWall(const CVector3& at, bool alongX) {
  namespace kit = kestrel::physics;
  const kit::ShapeId shape =
      kit::CreateBoxShape(alongX ? kit::Vec3{8.0f, 0.2f, 3.0f} : kit::Vec3{0.2f, 8.0f, 3.0f}, 0.0f);
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.position = {at.x, at.y, 0.0f};
  cinfo.motionType = kit::MOTION_FIXED;
  cinfo.collisionFilterInfo = CLSN_ID_WORLD;
  const kit::ObjectId wall = kit::CreateRigidBody(cinfo);
  kit::RemoveShapeReference(shape);
  kit::AddEntity(Physics::g_phkWorld, wall);
  return wall;
}

// The bytes as a level stream source writes a binary field: "x:" and two hex digits a byte.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text = "x:";
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

}  // namespace benchsupport
