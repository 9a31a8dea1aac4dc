#pragma once
// The joint mask on which hit reactions (reflex animations) play over a character's
// locomotion: helmet, head, neck, shoulders, elbows, wrists, chest and upper spine, so
// the legs keep walking while the upper body flinches. One mask is built for each
// skeleton data the first time a character of it asks, and shared by every character
// of that data until the level restarts (Reset) or ends (Shutdown). Joints the data
// lacks are left out. Main thread only.

#include "anim/data/Mask.h"

namespace ORVO::Character {
class Skeleton;
}

namespace ORVO::Anim::Pose {

class ReflexBoneMaskManager {
 public:
  // The mask for the skeleton's data; null for a skeleton without data.
  static const Mask* GetHitReactionBoneMask(const ORVO::Character::Skeleton& skeleton);
  static void Reset();
  static void Shutdown();
  // Masks held (tests).
  static int CachedCount();
};

}  // namespace ORVO::Anim::Pose
