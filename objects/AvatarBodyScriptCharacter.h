#pragma once
// What the animation scripts read of a multiplayer avatar's body (anim/ScriptCharacter.h),
// besides what any animated object answers: the weapon it shows and what it keeps of
// its avatar's movement, lean, peek and last hit. Main thread only.

#include "objects/AnimObjectScriptCharacter.h"

class CAvatarBody;

class AvatarBodyScriptCharacter : public AnimObjectScriptCharacter {
 public:
  explicit AvatarBodyScriptCharacter(CAvatarBody& body);
  bool GetScriptAvatar(ORVO::Anim::Pose::ScriptAvatar& out) const override;

 private:
  CAvatarBody& m_body;
};
