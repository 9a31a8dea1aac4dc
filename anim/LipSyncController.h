#pragma once
// Moves a character's jaw towards the opening the voice sets, a bounded step at a
// time: each step closes the gap by at most kMaxStep, and the jaw steps at least once
// a frame (at every SetJawValue, and at the frame's Update when no SetJawValue came
// since the previous one). The choreographer's jaw follows every step. Main thread
// only.

namespace ORVO::Anim::Pose {
class Choreographer;
}

namespace ORVO::Anim::Control {

class LipSyncController {
 public:
  static constexpr float kMaxStep = 0.25f;

  // Creates the choreographer's jaw modifier.
  explicit LipSyncController(ORVO::Anim::Pose::Choreographer& choreographer);
  LipSyncController(const LipSyncController&) = delete;
  LipSyncController& operator=(const LipSyncController&) = delete;

  // The opening to reach (0 closed, 1 open); steps at once.
  void SetJawValue(float jaw);
  // Once a frame.
  void Update();
  void UpdateCurrentJawValue();
  float GetTargetJawValue() const { return m_target; }
  float GetCurrentJawValue() const { return m_current; }

 private:
  ORVO::Anim::Pose::Choreographer& m_choreographer;
  float m_target = 0.0f;
  float m_current = 0.0f;
  bool m_stepped = false;  // since the previous Update
};

}  // namespace ORVO::Anim::Control
