/*
 * Plays one clip over time: an evaluation moves the clocks, samples the clip, rewrites the pose's
 * absolute root as a step from the last sample, and sends out the opcode records it passed.
 * m_elapsed runs on across cycles and decides the end and the opcodes, while m_localTime is
 * wrapped into one cycle and picks the frame. EvalPose takes a time step and samples through
 * DoEval; EvalSpecificPose is given both times and samples through DoEvalSpecific. Both paths
 * share the stored root sample, the accumulated turn and HandleOpcodes, so the order of calls
 * matters.
 */
#include "anim/PlaybackTask.h"

#include <cmath>

#include "anim/Choreographer.h"
#include "anim/Opcode.h"
#include "anim/PoolAllocator.h"
#include "anim/data/PoseBuffer.h"
#include "anim/Skeleton.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace AllocatorPlaybackTask {
constexpr char name[] = "Pool (PlaybackTask)";
// The 8-byte header of each block comes out of this size too, so a few less than 400 tasks fit
// before requests go to the general heap.
constexpr uint32_t size = 400 * sizeof(PlaybackTask);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorPlaybackTask

using ZQGL::COORD4;

namespace {

constexpr float kFrameSeconds = 0.0333333f;  // a frame longer than this ends a task early by the excess
constexpr float kOpcodeWidening = 10.0f;      // widens a cycle's last interval past its end

}  // namespace

namespace Quaternion {

// The turn by p comes first, then the turn by q, so the order of the arguments matters wherever
// steps are chained.
COORD4 Multiply(const COORD4& q, const COORD4& p) {
  return COORD4{q.w * p.x + q.x * p.w + q.y * p.z - q.z * p.y, q.w * p.y - q.x * p.z + q.y * p.w + q.z * p.x,
                q.w * p.z + q.x * p.y - q.y * p.x + q.z * p.w, q.w * p.w - q.x * p.x - q.y * p.y - q.z * p.z};
}

COORD4 Inverse(const COORD4& q) {
  const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!(norm > 0.0f)) return COORD4{0.0f, 0.0f, 0.0f, 1.0f};
  return COORD4{-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

// Expands q into its rotation matrix, which holds only for a quaternion of unit length; another
// length would also distort v.
CVector3 Rotate(const CVector3& v, const COORD4& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  return CVector3((1.0f - 2.0f * (y * y + z * z)) * v.x + 2.0f * (x * y - w * z) * v.y + 2.0f * (x * z + w * y) * v.z,
                  2.0f * (x * y + w * z) * v.x + (1.0f - 2.0f * (x * x + z * z)) * v.y + 2.0f * (y * z - w * x) * v.z,
                  2.0f * (x * z - w * y) * v.x + 2.0f * (y * z + w * x) * v.y + (1.0f - 2.0f * (x * x + y * y)) * v.z);
}

}  // namespace Quaternion

// Being noexcept, a null from here makes the new expression skip the constructor and yield null,
// which Create tests for.
void* PlaybackTask::operator new(std::size_t size) noexcept {
  return AllocatorPlaybackTask::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void PlaybackTask::operator delete(void* block) noexcept { AllocatorPlaybackTask::g_allocator.Free(block); }

ORVO::Resource::Pointer<PlaybackTask> PlaybackTask::Create(uint32_t clipId, uint32_t loopCount, float startTime,
                                                           float fourth) {
  Choreographer* choreographer = Choreographer::Current();
  ORVO::Character::Skeleton* skeleton = choreographer != nullptr ? choreographer->GetSkeleton() : nullptr;
  if (skeleton == nullptr || skeleton->GetData() == nullptr) return nullptr;
  ORVO::Character::AnimationPointer clip = ORVO::Character::Animation::Alloc(clipId, nullptr, skeleton->GetData());
  if (!clip) return nullptr;
  ORVO::Resource::Pointer<PlaybackTask> task(new PlaybackTask);
  if (!task) return task;
  task->m_localTime = task->m_sampleTime = startTime;
  task->m_skeleton = skeleton;
  task->m_clip = clip;
  // The signed cast makes a count such as 0xFFFFFFFF into -1, which the total below treats as
  // endless. Three loops of a 1.2 s clip give a total of 3.6 s.
  task->m_loopCount = static_cast<int32_t>(loopCount);
  task->m_fourth = fourth;
  task->m_clipId = clipId;
  task->m_duration = clip->GetDuration();
  task->m_total = task->m_loopCount > 0 ? static_cast<float>(task->m_loopCount) * task->m_duration : kEndless;
  ORVO::Character::PoseBuffer scratch;
  // The roots at both ends of the clip let DoEvalSpecific bridge a wrap. The root at the start
  // time is the first sample, so the first step measures movement from there and not from the
  // clip's origin.
  clip->GetRootTransform(scratch.data, 0.0f, task->m_rootTranslationStart, task->m_rootRotationStart);
  clip->GetRootTransform(scratch.data, task->m_duration, task->m_rootTranslationEnd, task->m_rootRotationEnd);
  clip->GetRootTransform(scratch.data, startTime, task->m_sampleTranslation, task->m_sampleRotation);
  task->m_inverseRotationStart = Quaternion::Inverse(task->m_rootRotationStart);
  task->m_inverseSampleRotation = Quaternion::Inverse(task->m_sampleRotation);
  return task;
}

void PlaybackTask::AssignOpcodes(uint32_t count, ORVO::Character::Opcode* records) {
  m_opcodeCount = count;
  m_opcodes = records;
  bool found = false;
  uint32_t earliest = 0;
  uint32_t latest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const ORVO::Character::Opcode& record = records[i];
    if (record.type == ORVO::Character::Opcode::kHold) m_hold = true;
    if (record.type != ORVO::Character::Opcode::kCorePose) continue;
    const uint32_t frame = record.frame;
    // Both indices start at 0, which may be a record of another type, so the first core-pose
    // record is taken whatever its frame.
    if (!found || frame < records[earliest].frame) earliest = i;
    if (!found || frame > records[latest].frame) latest = i;
    found = true;
  }
  if (!found) return;
  SetInitialCorePose(static_cast<uint16_t>(records[earliest].parameterLow));
  SetFinalCorePose(static_cast<uint16_t>(records[latest].parameterLow));
}

bool PlaybackTask::Busy() {
  if (m_hold) return false;
  // A finite clip of no length has a total of 0; it counts as busy until a hold record freezes it.
  if (m_total == 0.0f) return true;
  // The margin absorbs rounding in the summed steps: with a total of 2.0 s, 1.9995 s already
  // counts as finished.
  return m_elapsed + 0.001f < m_total;
}

void PlaybackTask::EvalPose(float dt, float* pose) {
  if (m_hold) dt = 0.0f;
  m_elapsed += dt;
  float t = m_localTime + dt;
  // With a step of 0.05 s the excess is about 0.0167 s, so a total of 2.0 s is taken as reached
  // from about 1.9833 s on.
  const float catchUp = dt > kFrameSeconds ? dt - kFrameSeconds : 0.0f;
  if (m_elapsed >= m_total - catchUp) {
    m_elapsed = m_total;
    // Exactly the duration, which the strict comparison below does not wrap, so a finished task
    // stays on its last frame instead of jumping to the first.
    t = m_duration;
  }
  // A time equal to the duration is kept as the last frame. For a 1 s clip, 5.25 becomes 1.25
  // through fmod and then 0.25, while 5.0 becomes 1.0 and stays there, just as repeated
  // subtraction would leave it.
  if (!(m_duration > 0.0f)) {
    t = 0.0f;  // a clip of no length has one frame
  } else if (t > m_duration) {
    // Whole cycles come off at once for long steps; subtraction keeps the usual frame
    // exact.
    if (t > 4.0f * m_duration) t = std::fmod(t, m_duration) + m_duration;
    while (t > m_duration) t -= m_duration;
  }
  Choreographer* choreographer = Choreographer::Current();
  if (pose != nullptr) {
    // Must run before m_localTime moves on below, because DoEval compares it with the time of the
    // stored sample.
    DoEval(t, pose);
  } else if (t < m_localTime && choreographer != nullptr) {
    HandleCycleEnd();
  }
  // Elapsed time is still zero only if no time has passed yet or the total is 0. For a held task
  // the final core pose set next replaces this one.
  if (m_elapsed == 0.0f && choreographer != nullptr) choreographer->SetCorePose(GetInitialCorePose());
  if (m_hold) {
    if (choreographer != nullptr) choreographer->SetCorePose(GetFinalCorePose());
  } else {
    HandleOpcodes();
  }
  m_localTime = t;
}

// Sets the rotation and its inverse together; the root steps use only the inverse and would go
// wrong if the two drifted apart.
void PlaybackTask::TakeSample(const CVector3& translation, const COORD4& rotation) {
  m_sampleTranslation = translation;
  m_sampleRotation = rotation;
  m_inverseSampleRotation = Quaternion::Inverse(rotation);
}

void PlaybackTask::DoEval(float t, float* pose) {
  Choreographer* choreographer = Choreographer::Current();
  const Mask* mask = choreographer != nullptr ? choreographer->GetBoneMask() : nullptr;
  m_clip->EvalSQT(t, pose, mask);
  CVector3 translation;
  COORD4 rotation;
  ORVO::Character::Animation::GetRootTransform(pose, translation, rotation);
  // Without the root joint in the mask the sample stays as it was, and m_sampleTime falls behind
  // m_localTime.
  if (mask != nullptr && !mask->Contains(0)) return;
  // The times differ after steps that took no root sample, such as those without a pose. Sampling
  // again at the old local time keeps the movement of those steps out of this one. Exact
  // comparison works because both are set from the same value.
  if (m_sampleTime != m_localTime) {
    float root[ORVO::Character::kPoseFloatsPerJoint];
    CVector3 sampleTranslation;
    COORD4 sampleRotation;
    m_clip->GetRootTransform(root, m_localTime, sampleTranslation, sampleRotation);
    TakeSample(sampleTranslation, sampleRotation);
  }
  const COORD4 deltaRotation = Quaternion::Multiply(rotation, m_inverseSampleRotation);
  const CVector3 deltaTranslation = translation - m_sampleTranslation;
  // Turns a step from the clip's space into the root's own facing before this step. With an
  // identity start and a quarter turn about Z accumulated, a clip step of (0, 1, 0) comes out as
  // (1, 0, 0). The accumulated turn is therefore updated only afterwards.
  const COORD4 frame = Quaternion::Inverse(Quaternion::Multiply(m_rootRotationStart, m_accumulatedRotation));
  ORVO::Character::Animation::SetRootTransform(pose, Quaternion::Rotate(deltaTranslation, frame), deltaRotation);
  m_accumulatedRotation = Quaternion::Multiply(deltaRotation, m_accumulatedRotation);
  TakeSample(translation, rotation);
  m_sampleTime = t;
}

void PlaybackTask::EvalSpecificPose(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) {
  m_localTime = from;
  m_elapsed = to;
  // Without a pose only the opcodes are handled and the root sample is left alone.
  if (pose != nullptr) DoEvalSpecific(from, to, pose, rootTranslation, rootHeading);
  m_lastOpcodeTime = m_localTime;
  // A start later than the end means a wrap. For a 1 s clip, 0.9 to 0.1 is handled as 0.9 to 1.1,
  // so HandleOpcodes sees two cycles; the plain end time is put back afterwards.
  if (m_localTime > m_elapsed) m_elapsed += m_duration;
  HandleOpcodes();
  m_elapsed = to;
}

void PlaybackTask::DoEvalSpecific(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) {
  Choreographer* choreographer = Choreographer::Current();
  const Mask* mask = choreographer != nullptr ? choreographer->GetBoneMask() : nullptr;
  m_clip->EvalSQT(to, pose, mask);
  CVector3 translation;
  COORD4 rotation;
  ORVO::Character::Animation::GetRootTransform(pose, translation, rotation);
  // The caller gets the clip's absolute root, so this and the heading must be read before the root
  // is overwritten with the step.
  if (rootTranslation != nullptr) *rootTranslation = translation;
  if (rootHeading != nullptr) {
    // The heading is the angle of the turned X axis in the XY plane, in radians: 0 for the
    // identity, pi/2 for a quarter turn about Z.
    const CVector3 axis = Quaternion::Rotate(CVector3(1.0f, 0.0f, 0.0f), rotation);
    *rootHeading = std::atan2(axis.y, axis.x);
  }
  if (mask == nullptr || mask->Contains(0)) {
    const COORD4 frame = Quaternion::Inverse(Quaternion::Multiply(m_rootRotationStart, m_accumulatedRotation));
    // The step is measured from the stored sample; the from time only tells whether a wrap took
    // place. Along one axis, a clip from 0 to 4 sampled at 3.8 and then at 0.3 gives 0.2 + 0.3 =
    // 0.5.
    if (to < from) {
      // The two times wrap a cycle: to the clip's end from the sample, then from its
      // start to the new time.
      const CVector3 deltaTranslation =
          (m_rootTranslationEnd - m_sampleTranslation) + (translation - m_rootTranslationStart);
      const COORD4 deltaRotation = Quaternion::Multiply(Quaternion::Multiply(rotation, m_inverseRotationStart),
                                                        Quaternion::Multiply(m_rootRotationEnd, m_inverseSampleRotation));
      ORVO::Character::Animation::SetRootTransform(pose, Quaternion::Rotate(deltaTranslation, frame), deltaRotation);
      // A wrap restarts the accumulated turn from the clip's first frame.
      m_accumulatedRotation = Quaternion::Multiply(rotation, m_inverseRotationStart);
    } else {
      const COORD4 deltaRotation = Quaternion::Multiply(rotation, m_inverseSampleRotation);
      ORVO::Character::Animation::SetRootTransform(pose, Quaternion::Rotate(translation - m_sampleTranslation, frame),
                                                   deltaRotation);
      m_accumulatedRotation = Quaternion::Multiply(deltaRotation, m_accumulatedRotation);
    }
    TakeSample(translation, rotation);
  }
  m_localTime = from;
  m_elapsed = to;
}

uint32_t PlaybackTask::CycleOf(float time) const {
  if (!(m_duration > 0.0f) || !(time > m_duration)) return 1;
  // The division may round across a cycle border, so the loops below correct the estimate by the
  // products themselves. With a duration of 2 s, 4.0 is in cycle 2 and 5.0 in cycle 3.
  float estimate = std::ceil(time / m_duration);
  if (!(estimate < 4294967295.0f)) estimate = 4294967295.0f;
  uint32_t k = static_cast<uint32_t>(estimate);
  while (k > 1 && time <= static_cast<float>(k - 1) * m_duration) --k;
  while (k < 0xFFFFFFFFu && time > static_cast<float>(k) * m_duration) ++k;
  return k;
}

void PlaybackTask::HandleOpcodes() {
  // A finished task's elapsed time stands still, so its records are not sent again.
  if (m_opcodeCount == 0 || m_lastOpcodeTime >= m_elapsed) return;
  const uint32_t first = CycleOf(m_lastOpcodeTime);
  const uint32_t last = CycleOf(m_elapsed);
  auto clamp = [this](float value) { return value < 0.0f ? 0.0f : (value > m_duration ? m_duration : value); };
  const float start = clamp(m_lastOpcodeTime - static_cast<float>(first - 1) * m_duration);
  float end = clamp(m_elapsed - static_cast<float>(last - 1) * m_duration);
  if (first == last) {
    if (end == m_duration) end += kOpcodeWidening;
    HandleOpcodeInterval(start, end);
  } else {
    // For a 1 s clip, a step from 0.9 to 2.2 covers 0.9 to the end, one whole cycle, then 0 to
    // 0.2. The widening takes in records at or just past the clip's end, which an open upper bound
    // would miss.
    HandleOpcodeInterval(start, m_duration + kOpcodeWidening);
    for (uint32_t cycle = first + 1; cycle < last; ++cycle) HandleOpcodeInterval(0.0f, m_duration + kOpcodeWidening);
    HandleOpcodeInterval(0.0f, end);
  }
  m_lastOpcodeTime = m_elapsed;
}

void PlaybackTask::HandleOpcodeInterval(float start, float end) {
  for (uint32_t i = 0; i < m_opcodeCount; ++i) {
    const float time = static_cast<float>(static_cast<uint16_t>(m_opcodes[i].frame)) /
                       ORVO::Character::Animation::ms_fPlaybackRate;
    // The start is included and the end is not, so a record on the border between two steps inside
    // a cycle belongs to the later one. Records go out in list order, not by time.
    if (time >= start && (time < end || time == start)) HandleOpcode(m_opcodes[i]);
  }
}

void PlaybackTask::HandleOpcode(ORVO::Character::Opcode& opcode) {
  // With no current choreographer the record is dropped; HandleOpcodes still moves its time on, so
  // it is not tried again.
  if (Choreographer* choreographer = Choreographer::Current()) choreographer->HandleOpcode(opcode);
}

// The movement of a single cycle in the clip's space, whatever the loop count.
CVector3 PlaybackTask::GetAnimTranslation() { return m_rootTranslationEnd - m_rootTranslationStart; }

float PlaybackTask::GetTotalRootZAxisRotation() {
  ORVO::Character::PoseBuffer scratch;
  CVector3 positions[2];
  COORD4 rotations[2];
  m_clip->GetRootTransform(scratch.data, 0.0f, positions[0], rotations[0]);
  m_clip->GetRootTransform(scratch.data, m_total, positions[1], rotations[1]);
  float rows[2][2];
  for (int i = 0; i < 2; ++i) {
    ZQGL::Transform transform;
    transform.BuildQuatTrans(rotations[i], COORD4{positions[i].x, positions[i].y, positions[i].z, 1.0f});
    rows[i][0] = transform(0, 0);
    rows[i][1] = transform(0, 1);
  }
  // The cross product gives the sign and atan2 the size: rows (1, 0) and (0, 1) give pi/2. The
  // result lies within -pi to pi, so whole turns do not show.
  const float cross = rows[0][0] * rows[1][1] - rows[0][1] * rows[1][0];
  const float angle = std::atan2(std::fabs(cross), rows[0][0] * rows[1][0] + rows[0][1] * rows[1][1]);
  return cross < 0.0f ? -angle : angle;
}

void PlaybackTask::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("PlaybackTask\n");
}

}  // namespace ORVO::Anim::Pose
