/*
 * Binds clips to skeletons and evaluates them into pose records. Binding picks the clip's channel
 * or the skeleton's still one for each joint, so evaluation only runs through two pointer arrays.
 * Alloc by id looks the clip up in the banks, then shares a live binding found on the list headed
 * by g_pHead. Bindings hold plain pointers into bank and skeleton memory, so Shutdown and
 * ForgetClipsIn walk the same list to detach them when a bank's memory goes.
 */
#include "anim/Animation.h"

#include "anim/data/AnimationData.h"
#include "anim/BankManager.h"
#include "anim/data/Mask.h"
#include "anim/PoolAllocator.h"
#include "anim/data/PoseBuffer.h"
#include "core/Print.h"

namespace ORVO::Character {

namespace AllocatorAnimation {
constexpr char name[] = "Pool (Animation)";
constexpr uint32_t size = 60 * sizeof(Animation);
PoolAllocator& g_allocator = PoolAllocator::ForRun(name, size);
}  // namespace AllocatorAnimation

float Animation::ms_fPlaybackRate = 30.0f;

namespace {

Animation* g_pHead = nullptr;  // the live bound clips, newest first

}  // namespace

void* Animation::operator new(std::size_t size) noexcept {
  // As this operator is noexcept, a null from the pool makes the new expression yield null without
  // running the constructor.
  return AllocatorAnimation::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void Animation::operator delete(void* block) noexcept { AllocatorAnimation::g_allocator.Free(block); }

Animation::Animation(const AnimationData* clip, const SkeletonData* skeleton)
    : m_data(clip),
      m_skeleton(skeleton),
      m_numJoints(static_cast<uint32_t>(skeleton->GetNumJoints())),
      m_duration(clip->duration) {
  const JointList& joints = *clip->joints.get();
  for (uint32_t j = 0; j < m_numJoints; ++j) {
    const SkeletonData::Joint& joint = skeleton->GetJoint(static_cast<int>(j));
    // The still channels go in first, so a joint the clip lacks still has something to evaluate. A
    // joint found at position 2 of the clip's list takes the clip's channel pair 2.
    m_rotation[j] = &joint.rotation->base;
    m_translation[j] = &joint.translation->base;
    uint32_t position = 0;
    if (joints.Find(joint.id, position)) {
      const AnimationData::Channels& pair = clip->Pairs()[position];
      m_rotation[j] = &pair.rotation->base;
      m_translation[j] = &pair.translation->base;
    }
  }
  m_next = g_pHead;
  if (g_pHead != nullptr) g_pHead->m_previous = this;
  g_pHead = this;
}

Animation::~Animation() {
  // A clip cut off at a level's end is on no list.
  if (m_previous != nullptr) m_previous->m_next = m_next;
  if (m_next != nullptr) m_next->m_previous = m_previous;
  if (g_pHead == this) g_pHead = m_next;
}

int Animation::LiveCount() {
  int count = 0;
  for (const Animation* clip = g_pHead; clip != nullptr; clip = clip->m_next) ++count;
  return count;
}

AnimationPointer Animation::Alloc(const AnimationData* clip, const SkeletonData* skeleton) {
  if (clip == nullptr || skeleton == nullptr) return AnimationPointer();
  // Callers asking for the same clip on the same skeleton share one object; the constructor puts
  // each new one on this list for the next search.
  for (Animation* live = g_pHead; live != nullptr; live = live->m_next) {
    if (live->m_data == clip && live->m_skeleton == skeleton) return AnimationPointer(live);
  }
  return AnimationPointer(new Animation(clip, skeleton));
}

const AnimationData* Animation::Find(uint32_t id, const AnimationBank* bank, bool wait) {
  if (bank != nullptr) return bank->Find(id);
  const AnimationData* data = g_pBank != nullptr ? g_pBank->Find(id) : nullptr;
  if (data == nullptr && AnimStream::BankManager::s_pBankManager != nullptr) {
    // Blocks only when the resident bank lacks the clip and a bank is still on its way, since that
    // bank may hold it.
    if (wait && AnimStream::BankManager::GetNumPendingAcquireRequests() > 0) {
      AnimStream::BankManager::WaitForBankToReload();
    }
    data = AnimStream::BankManager::Find(id);
  }
  return data;
}

AnimationPointer Animation::Alloc(uint32_t id, const AnimationBank* bank, const SkeletonData* skeleton) {
  const AnimationData* clip = Find(id, bank, true);
  if (clip == nullptr && bank == nullptr) AnimStream::BankManager::NoteClipInNoBank(id);
  return Alloc(clip, skeleton);
}

bool Animation::Exists(uint32_t id, const AnimationBank* bank, const SkeletonData*) {
  // Does not wait, so a clip in a bank still loading can be reported missing although Alloc by id
  // would wait for it and find it.
  return Find(id, bank, false) != nullptr;
}

void Animation::Shutdown() {
  AnimationBank::ForgetResident();
  // The level's images go now: a bound clip something still holds would read them
  // after they are freed, and a new image at the same address would be taken for its
  // clip. Such clips are cut off the live list and left posing nothing.
  int stale = 0;
  while (g_pHead != nullptr) {
    Animation* clip = g_pHead;
    // The head moves on before the links are cleared, or the rest of the list would be lost.
    g_pHead = clip->m_next;
    clip->m_previous = clip->m_next = nullptr;
    clip->m_data = nullptr;
    clip->m_skeleton = nullptr;
    // With no joints EvalSQT returns before it reads a channel; the channel arrays still hold
    // their old pointers.
    clip->m_numJoints = 0;
    ++stale;
  }
  if (stale > 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Animation: %d bound clips outlived the level's banks; they pose nothing\n",
                 stale);
  }
}

void Animation::ForgetClipsIn(const void* image, uint32_t bytes) {
  if (image == nullptr || bytes == 0) return;
  const auto* begin = static_cast<const uint8_t*>(image);
  for (Animation* clip = g_pHead; clip != nullptr; clip = clip->m_next) {
    const auto* data = reinterpret_cast<const uint8_t*>(clip->m_data);
    // The range is half open: for 0x100 bytes at 0x1000, 0x10FF is inside and 0x1100 is not.
    if (data == nullptr || data < begin || data >= begin + bytes) continue;
    // The clip stays on the list, but with null data Alloc can no longer match it, so a later
    // request gets a fresh binding.
    clip->m_data = nullptr;
    for (uint32_t j = 0; j < clip->m_numJoints; ++j) {
      const SkeletonData::Joint& joint = clip->m_skeleton->GetJoint(static_cast<int>(j));
      clip->m_rotation[j] = &joint.rotation->base;
      clip->m_translation[j] = &joint.translation->base;
    }
  }
}

void Animation::Timestamp(float t, EvaluatorTimestamp& ts) const {
  // Times past the end hold the end: with a duration of 2, a t of 2.5 reads as 2. The lower end is
  // not clamped here.
  if (t > m_duration) t = m_duration;
  // A clip whose bank went reads only the still pose, at its first key.
  if (m_data == nullptr) {
    ts = EvaluatorTimestamp{};
    ts.time = t;
    return;
  }
  m_data->keys->Get(t, ts);
}

void Animation::EvalSQT(float t, float* pose, const ORVO::Anim::Pose::Mask* mask) const {
  if (m_numJoints == 0) return;
  EvaluatorTimestamp ts;
  Timestamp(t, ts);
  auto joint = [&](int j) {
    float* record = PoseJoint(pose, j);
    // The channels supply only rotation and translation, so the leading four floats are set to
    // ones here.
    record[0] = record[1] = record[2] = record[3] = 1.0f;
    m_rotation[j]->Evaluate(ts, record + kPoseRotation);
    m_translation[j]->Evaluate(ts, record + kPoseTranslation);
  };
  if (mask == nullptr) {
    for (uint32_t j = 0; j < m_numJoints; ++j) joint(static_cast<int>(j));
    return;
  }
  mask->ForEach([&](int j) {
    // A mask may name joints this skeleton lacks; the cast also turns a negative index into a
    // large one, which is skipped. Joints outside the mask keep what the buffer held.
    if (static_cast<uint32_t>(j) < m_numJoints) joint(j);
  });
}

void Animation::EvalRootSQT(float t, float* pose) const {
  if (m_numJoints == 0) {
    // No joints (a stale clip): the root stays where it is.
    static constexpr float kStill[kPoseFloatsPerJoint] = {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Unlike EvalSQT, this writes a neutral record when there are no joints, because
    // GetRootTransform reads the root back straight afterwards.
    for (int i = 0; i < kPoseFloatsPerJoint; ++i) pose[i] = kStill[i];
    return;
  }
  EvaluatorTimestamp ts;
  Timestamp(t, ts);
  pose[0] = pose[1] = pose[2] = pose[3] = 1.0f;
  m_rotation[0]->Evaluate(ts, pose + kPoseRotation);
  m_translation[0]->Evaluate(ts, pose + kPoseTranslation);
}

void Animation::GetRootTransform(float* pose, float t, CVector3& position, ZQGL::COORD4& rotation) const {
  EvalRootSQT(t, pose);
  GetRootTransform(pose, position, rotation);
}

void Animation::GetRootTransform(const float* pose, CVector3& position, ZQGL::COORD4& rotation) {
  position = CVector3(pose[kPoseTranslation], pose[kPoseTranslation + 1], pose[kPoseTranslation + 2]);
  rotation = ZQGL::COORD4{pose[kPoseRotation], pose[kPoseRotation + 1], pose[kPoseRotation + 2],
                          pose[kPoseRotation + 3]};
}

void Animation::SetRootTransform(float* pose, const CVector3& position, const ZQGL::COORD4& rotation) {
  // Only three translation and four rotation floats are replaced; the rest of the root's record
  // stays as evaluated.
  pose[kPoseTranslation] = position.x;
  pose[kPoseTranslation + 1] = position.y;
  pose[kPoseTranslation + 2] = position.z;
  pose[kPoseRotation] = rotation.x;
  pose[kPoseRotation + 1] = rotation.y;
  pose[kPoseRotation + 2] = rotation.z;
  pose[kPoseRotation + 3] = rotation.w;
}

}  // namespace ORVO::Character
