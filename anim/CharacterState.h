#pragma once
// The animation state of one character that its scripts and owners set and read
// beside the choreographer's tasks: the two mounted-gun blend parameters, each -1 to
// 1 (horizontal X, vertical Y), 0 from construction. Every choreographer embeds one.
// Main thread only.

namespace ORVO::Anim::Pose {

class Choreographer;

class CharacterState {
 public:
  explicit CharacterState(Choreographer* owner) : m_owner(owner) {}
  CharacterState(const CharacterState&) = delete;
  CharacterState& operator=(const CharacterState&) = delete;
  virtual ~CharacterState() = default;

  Choreographer* GetChoreographer() const { return m_owner; }
  float GetMMGBlendParamX() const { return m_mmgBlendParamX; }
  float GetMMGBlendParamY() const { return m_mmgBlendParamY; }
  void SetMMGBlendParamX(float value) { m_mmgBlendParamX = value; }
  void SetMMGBlendParamY(float value) { m_mmgBlendParamY = value; }

 private:
  Choreographer* m_owner;
  float m_mmgBlendParamX = 0.0f;
  float m_mmgBlendParamY = 0.0f;
};

}  // namespace ORVO::Anim::Pose
