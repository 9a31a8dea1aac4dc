/*
 * Holds one pose in a buffer of its own and copies it out at every evaluation. Both Create
 * functions allocate the object from the pool and then take a buffer; one keeps a source task for
 * later, the other copies joint records at once. The first EvalPose lets the source fill the
 * buffer and releases it, and later calls only copy. The static buffers and their in-use flags are
 * shared by all static poses, and the destructor hands a buffer back to wherever it came from.
 */
#include "anim/StaticPose.h"

#include <cstring>

#include "anim/Choreographer.h"
#include "anim/PoolAllocator.h"
#include "anim/data/PoseBuffer.h"
#include "anim/Skeleton.h"
#include "core/Print.h"
#include "core/VOP.h"

namespace ORVO::Character {

namespace AllocatorStaticPose {
constexpr char name[] = "Pool (StaticPose)";
constexpr uint32_t size = 20 * sizeof(StaticPose);
PoolAllocator& g_allocator = PoolAllocator::ForRun(name, size);
}  // namespace AllocatorStaticPose

namespace {

constexpr int kBufferFloats = kMaxPoseJoints * kPoseFloatsPerJoint;
alignas(16) float g_buffers[StaticPose::kStaticBuffers][kBufferFloats];
bool g_inUse[StaticPose::kStaticBuffers] = {};

// Matches only the start address of a static buffer; -1 marks a buffer that came from the heap.
int StaticSlot(const float* buffer) {
  for (int i = 0; i < StaticPose::kStaticBuffers; ++i) {
    if (buffer == g_buffers[i]) return i;
  }
  return -1;
}

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, which is why both Create functions test the pointer.
void* StaticPose::operator new(std::size_t size) noexcept {
  return AllocatorStaticPose::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void StaticPose::operator delete(void* block) noexcept { AllocatorStaticPose::g_allocator.Free(block); }

StaticPose::StaticPose(ORVO::Anim::Pose::TaskPointer& source)
    : Task(source ? source->GetState() : nullptr, source ? source->GetStateWord() : 0), m_source(source) {}

StaticPose::~StaticPose() {
  // A pose whose TakeBuffer failed is destroyed without a buffer.
  if (m_buffer == nullptr) return;
  const int slot = StaticSlot(m_buffer);
  if (slot >= 0) {
    g_inUse[slot] = false;
  } else {
    VOP_free(m_buffer);
  }
}

bool StaticPose::TakeBuffer() {
  // Takes the lowest free slot. With all 20 in use, the next pose gets a heap block with the same
  // 16-byte alignment.
  for (int i = 0; i < kStaticBuffers; ++i) {
    if (!g_inUse[i]) {
      g_inUse[i] = true;
      m_buffer = g_buffers[i];
      return true;
    }
  }
  m_buffer = static_cast<float*>(VOP_allocalign("StaticPose SQT buffer.", kPoseBytes, 16, 0x400));
  return m_buffer != nullptr;
}

bool StaticPose::UsesHeapBuffer() const { return m_buffer != nullptr && StaticSlot(m_buffer) < 0; }

int StaticPose::StaticBuffersInUse() {
  int count = 0;
  for (bool used : g_inUse) count += used ? 1 : 0;
  return count;
}

// The source is not evaluated here, so the buffer holds no captured pose until the first EvalPose.
ORVO::Resource::Pointer<StaticPose> StaticPose::Create(ORVO::Anim::Pose::TaskPointer& source) {
  ORVO::Resource::Pointer<StaticPose> pose(new StaticPose(source));
  if (pose && !pose->TakeBuffer()) return nullptr;
  return pose;
}

ORVO::Resource::Pointer<StaticPose> StaticPose::Create(Skeleton* skeleton, float* from) {
  ORVO::Resource::Pointer<StaticPose> pose(new StaticPose);
  if (!pose || !pose->TakeBuffer()) return nullptr;
  const int joints = skeleton != nullptr ? skeleton->GetNumJoints() : 0;
  // Clamped so that a skeleton with more joints than the buffer holds cannot overrun it. A null
  // skeleton gives 0 and nothing is copied.
  const int count = joints < kMaxPoseJoints ? joints : kMaxPoseJoints;
  if (from != nullptr && count > 0) std::memcpy(pose->m_buffer, from, sizeof(float) * kPoseFloatsPerJoint * count);
  return pose;
}

void StaticPose::EvalPose(float, float* pose) {
  // Clearing the source makes the capture happen once. A null pose argument still triggers it,
  // only the copy out is skipped.
  if (m_source) {
    m_source->EvalPose(0.0f, m_buffer);
    m_source = nullptr;
  }
  if (pose != nullptr) CopyPose(m_buffer, pose);
}

void StaticPose::CopyPose(const float* from, float* to) const {
  ORVO::Anim::Pose::Choreographer* choreographer = ORVO::Anim::Pose::Choreographer::Current();
  const ORVO::Anim::Pose::Mask* mask = choreographer != nullptr ? choreographer->GetBoneMask() : nullptr;
  auto copy = [&](int joint) {
    std::memcpy(PoseJoint(to, joint), PoseJoint(from, joint), sizeof(float) * kPoseFloatsPerJoint);
  };
  // With a mask, the skeleton is not consulted: an empty mask copies nothing, and joints at or
  // beyond kMaxPoseJoints are skipped.
  if (mask != nullptr) {
    mask->ForEach([&](int joint) {
      if (joint < kMaxPoseJoints) copy(joint);
    });
    return;
  }
  ORVO::Anim::Pose::ChoreographerClient* client = choreographer != nullptr ? choreographer->GetClient() : nullptr;
  const Skeleton* skeleton = client != nullptr ? client->GetSkeleton() : nullptr;
  // Without a choreographer, client or skeleton the count is 0 and the target pose is left
  // untouched.
  const int joints = skeleton != nullptr ? skeleton->GetNumJoints() : 0;
  for (int joint = 0; joint < joints && joint < kMaxPoseJoints; ++joint) copy(joint);
}

// The time range makes no difference to a fixed pose, and the root translation and heading are
// left unwritten.
void StaticPose::DoEvalSpecific(float, float, float* pose, CVector3*, float*) { EvalPose(0.0f, pose); }

void StaticPose::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("StaticPose\n");
}

}  // namespace ORVO::Character
