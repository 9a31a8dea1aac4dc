/*
 * Blends three of a set of sub-tasks placed at points on a plane. Each EvalPose reads the plane
 * coordinates from two scripts, has FindTriangle look for the triangle around them, and mixes the
 * tasks at its corners by their weights. Entries outside that triangle are only advanced in time.
 * The corner indices of the last triangle found are kept, for PerformBlend, Busy and Dump. Scripts
 * and triangles are held by pointer and shared with clones, so they must outlive every copy.
 */
#include "anim/MatrixBlend.h"

#include <cmath>

#include "anim/BlendSupport.h"
#include "anim/Choreographer.h"
#include "anim/PoolAllocator.h"
#include "anim/PoseBlend.h"
#include "anim/StateFileRecords.h"
#include "anim/data/PoseBuffer.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace AllocatorMatrixBlend {
constexpr char name[] = "Pool (MatrixBlend)";
constexpr uint32_t size = 16 * sizeof(MatrixBlend);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorMatrixBlend

// Being noexcept, this may return null: the new expression then skips the constructor and yields a
// null pointer.
void* MatrixBlend::operator new(std::size_t size) noexcept {
  return AllocatorMatrixBlend::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void MatrixBlend::operator delete(void* block) noexcept { AllocatorMatrixBlend::g_allocator.Free(block); }

ORVO::Resource::Pointer<MatrixBlend> MatrixBlend::Create(LuaScript& x, LuaScript& y,
                                                         const ORVO::Character::MatrixBlendOperator* triangles,
                                                         int count, const SubTaskInfo* entries) {
  return ORVO::Resource::Pointer<MatrixBlend>(new MatrixBlend(x, y, triangles, count, entries));
}

MatrixBlend::MatrixBlend(LuaScript& x, LuaScript& y, const ORVO::Character::MatrixBlendOperator* triangles,
                         int count, const SubTaskInfo* entries)
    : m_triangles(triangles), m_xScript(&x), m_yScript(&y) {
  // Entries past kMaxSubTasks are dropped; FindTriangle then passes over triangles that name one
  // of them.
  m_count = count < 0 ? 0 : (count > kMaxSubTasks ? kMaxSubTasks : count);
  for (int i = 0; i < m_count; ++i) m_entries[i] = entries[i];
}

MatrixBlend::MatrixBlend(const MatrixBlend& other)
    : Task(other), m_triangles(other.m_triangles), m_xScript(other.m_xScript), m_yScript(other.m_yScript),
      m_count(other.m_count) {
  for (int k = 0; k < 3; ++k) m_corners[k] = other.m_corners[k];
  for (int i = 0; i < m_count; ++i) {
    m_entries[i] = other.m_entries[i];
    // The copied entry still refers to the original's task; replacing it with a clone gives each
    // blend sub-tasks of its own.
    m_entries[i].task = CloneOf(other.m_entries[i].task);
  }
}

TaskPointer MatrixBlend::Clone() { return TaskPointer(new MatrixBlend(*this)); }

bool MatrixBlend::Busy() {
  // A first corner of -1 means that no triangle has been chosen yet, which counts as busy. After
  // that, entry 0 alone decides, whichever corners are in use.
  if (m_corners[0] == -1) return true;
  return m_count > 0 && m_entries[0].task && m_entries[0].task->Busy();
}

bool MatrixBlend::FindTriangle(float x, float y, int corners[3], float weights[3]) const {
  const uint32_t count = m_triangles != nullptr ? m_triangles->TriangleCount() : 0;
  for (uint32_t t = 0; t < count; ++t) {
    int index[3];
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      index[k] = m_triangles->Corner(t, k);
      if (index[k] < 0 || index[k] >= m_count) valid = false;
    }
    if (!valid) continue;
    const float x1 = m_entries[index[0]].x, y1 = m_entries[index[0]].y;
    const float x2 = m_entries[index[1]].x, y2 = m_entries[index[1]].y;
    const float x3 = m_entries[index[2]].x, y3 = m_entries[index[2]].y;
    // Each value tells on which side of an edge the point lies. Three equal signs mean inside, so
    // either winding works. Zero counts as inside, so a point on a shared edge goes to the
    // triangle listed first.
    const float e1 = (x - x1) * (y2 - y1) - (y - y1) * (x2 - x1);
    const float e2 = (x - x2) * (y3 - y2) - (y - y2) * (x3 - x2);
    const float e3 = (x - x3) * (y1 - y3) - (y - y3) * (x1 - x3);
    const bool inside = (e1 >= 0.0f && e2 >= 0.0f && e3 >= 0.0f) || (e1 <= 0.0f && e2 <= 0.0f && e3 <= 0.0f);
    if (!inside) continue;
    const float d = (x2 - x1) * (y3 - y2) - (y2 - y1) * (x3 - x2);
    // A triangle without area holds a point only on its line: it gives no weights.
    if (d == 0.0f) continue;
    for (int k = 0; k < 3; ++k) corners[k] = index[k];
    // Each weight is the area facing its corner as a share of the whole. For corners (0,0), (1,0),
    // (0,1) and the point (0.25, 0.5), d is 1 and the weights are 0.25, 0.25 and 0.5. Taking the
    // last as the remainder keeps the sum at 1.
    weights[0] = std::fabs(((x3 - x2) * (y - y3) - (y3 - y2) * (x - x3)) / d);
    weights[1] = std::fabs(((x1 - x3) * (y - y1) - (y1 - y3) * (x - x1)) / d);
    weights[2] = 1.0f - weights[0] - weights[1];
    return true;
  }
  return false;
}

void MatrixBlend::EvalPose(float dt, float* pose) {
  if (pose == nullptr) return;
  Choreographer* choreographer = Choreographer::Current();
  const float x = choreographer != nullptr ? choreographer->GetValue(*m_xScript) : 0.0f;
  const float y = choreographer != nullptr ? choreographer->GetValue(*m_yScript) : 0.0f;
  int corners[3];
  float weights[3];
  // Outside the triangles no sub-task is advanced and the previous corners stay stored. Without a
  // current choreographer the search runs at (0, 0), and a miss then leaves the pose unwritten.
  if (!FindTriangle(x, y, corners, weights)) {
    ORVO::Character::Skeleton* skeleton = choreographer != nullptr ? choreographer->GetSkeleton() : nullptr;
    if (skeleton != nullptr) skeleton->GetStillPose(pose, choreographer->GetBoneMask());
    SysPrintMsg("MATRIX BLEND: Did not find a valid region! ");
    SysPrintMsg("(coords: %.4f, %.4f. Locking still pose!)\n", x, y);
    return;
  }
  for (int k = 0; k < 3; ++k) m_corners[k] = corners[k];
  PerformBlend(weights, dt, pose);
}

// The first corner runs into the pose; outside every triangle the still pose is
// written instead.
bool MatrixBlend::WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const {
  return EvaluatesEveryJoint(m_entries, m_count, skeleton);
}

void MatrixBlend::PerformBlend(const float weights[3], float dt, float* pose) {
  for (int i = 0; i < m_count; ++i) {
    // Non-corner entries keep their time running, so they do not resume from an old time when the
    // coordinates move into their triangle.
    if (i != m_corners[0] && i != m_corners[1] && i != m_corners[2]) Advance(m_entries[i].task, dt);
  }
  EvaluateInto(m_entries[m_corners[0]].task, dt, pose);
  ORVO::Character::PoseBuffer scratch;
  if (weights[1] != 0.0f) {
    EvaluateInto(m_entries[m_corners[1]].task, dt, scratch.data);
    // The pose is mixed in two stages, so this weight is relative to the first two corners.
    // Weights 0.25, 0.25 and 0.5 give 0.5 here and 0.5 for the third corner, which leaves a
    // quarter, a quarter and a half.
    BlendPose(pose, scratch.data, weights[1] / (weights[0] + weights[1]));
  }
  EvaluateInto(m_entries[m_corners[2]].task, dt, scratch.data);
  BlendPose(pose, scratch.data, weights[2]);
}

void MatrixBlend::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("MatrixBlend (%d, %d, %d)\n", m_corners[0], m_corners[1], m_corners[2]);
  for (int i = 0; i < m_count; ++i) DumpSubTask(m_entries[i].task, indent);
}

}  // namespace ORVO::Anim::Pose
