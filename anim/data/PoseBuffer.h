#pragma once
// Poses: what clips, pose tasks and the choreographer exchange. A pose is an array of
// joint records in skeleton joint order, joint 0 the root; each record is 12 floats:
//   0-3   scale x, y, z, w (clips write 1, 1, 1, 1)
//   4-7   rotation quaternion x, y, z, w
//   8-11  translation x, y, z and a fourth float (translation channels write 1.0)
// A pose holds at most 80 records (3840 bytes).
//
// A PoseBuffer holds one pose: scratch poses live on the stack (blends, transitions,
// the playback task), never on the heap per frame. Output() is the one process-wide
// pose the choreographer evaluates into. Main thread only.

namespace ORVO::Character {

inline constexpr int kMaxPoseJoints = 80;
inline constexpr int kPoseFloatsPerJoint = 12;
inline constexpr int kPoseScale = 0;
inline constexpr int kPoseRotation = 4;
inline constexpr int kPoseTranslation = 8;
inline constexpr int kPoseBytes = kMaxPoseJoints * kPoseFloatsPerJoint * 4;

// Joint j's record in a pose.
inline float* PoseJoint(float* pose, int joint) { return pose + joint * kPoseFloatsPerJoint; }
inline const float* PoseJoint(const float* pose, int joint) { return pose + joint * kPoseFloatsPerJoint; }

class PoseBuffer {
 public:
  PoseBuffer() : data(m_storage) {}
  PoseBuffer(const PoseBuffer&) = delete;
  PoseBuffer& operator=(const PoseBuffer&) = delete;

  // The shared output pose: made on first use, 16-byte aligned, the same address on
  // every call.
  static float* Output();

  float* data;  // the first record: this object's own storage

 private:
  alignas(16) float m_storage[kMaxPoseJoints * kPoseFloatsPerJoint];
};

}  // namespace ORVO::Character
