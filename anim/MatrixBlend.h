#pragma once
// The matrix blend: up to 25 sub-tasks placed at points (x, y) of a plane, with a list
// of triangles over them (its operator's, anim/StateFileRecords.h). Each frame two
// expressions give the point; the first triangle that holds it (edges and corners
// count) mixes its three corners by their barycentric weights, and every other
// sub-task advances without a pose. A point outside every triangle holds the still
// pose on the masked joints (reported), advancing nothing. Evaluated without a pose it
// does nothing. Busy until a triangle has been found, then while sub-task 0 is. A
// triangle naming a sub-task the blend does not have is never used. Pool
// "Pool (MatrixBlend)". Main thread only.

#include <cstdint>

#include "anim/Task.h"

struct LuaScript;

namespace ORVO::Character {
struct MatrixBlendOperator;
}

namespace ORVO::Anim::Pose {

class MatrixBlend : public Task {
 public:
  static constexpr int kMaxSubTasks = 25;
  struct SubTaskInfo {
    float x = 0.0f;
    float y = 0.0f;
    TaskPointer task;
  };

  // Count entries (at most 25; more are cut); empty without memory.
  static ORVO::Resource::Pointer<MatrixBlend> Create(LuaScript& x, LuaScript& y,
                                                      const ORVO::Character::MatrixBlendOperator* triangles,
                                                      int count, const SubTaskInfo* entries);
  void* operator new(std::size_t size) noexcept;
  void* operator new(std::size_t, void* place) noexcept { return place; }
  void operator delete(void* block) noexcept;

  TaskPointer Clone() override;
  bool Busy() override;
  void EvalPose(float dt, float* pose) override;
  bool WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const override;
  void Dump(unsigned int indent) override;
  bool IsNull() override { return false; }

  // The corners of the triangle in use (-1 before one was found).
  int GetCorner(int k) const { return m_corners[k]; }

 private:
  MatrixBlend(LuaScript& x, LuaScript& y, const ORVO::Character::MatrixBlendOperator* triangles, int count,
              const SubTaskInfo* entries);
  MatrixBlend(const MatrixBlend& other);
  // The first triangle holding (x, y): its corners and weights; false when none does.
  bool FindTriangle(float x, float y, int corners[3], float weights[3]) const;
  void PerformBlend(const float weights[3], float dt, float* pose);

  const ORVO::Character::MatrixBlendOperator* m_triangles;
  LuaScript* m_xScript;
  LuaScript* m_yScript;
  int m_corners[3] = {-1, -1, -1};
  int m_count = 0;
  SubTaskInfo m_entries[kMaxSubTasks];
};

}  // namespace ORVO::Anim::Pose
