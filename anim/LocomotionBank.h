#pragma once
// The bank of analysed locomotion clips (anim/LocomotionData.h) the planners build a
// soldier's foot steps from. Every clip is a substate of one animation-graph state,
// the locomotion package; the bank's table names 68 of them: forward cycles at a run
// and a walk, pivot turns, linear turns into and out of motion, entries from and exits
// to the two standing poses, and steps. The first soldier of a level loads the bank on
// its skeleton (every clip analysed); the level's end empties it. From the two forward
// cycles come the reference speeds and step lengths of the speed classes. Searches
// return the first clip registered with the asked properties, or null: a clip the
// package lacks is left out, so its searches find nothing. Main thread only.

#include <cstdint>

#include "anim/LocomotionTypes.h"
#include "core/NameCrc.h"

namespace ORVO::Character {
class Skeleton;
}

class LocomotionData;

class LocomotionBank {
 public:
  static constexpr int kMaxClips = 80;
  // The locomotion package: the state id of the clips' substates.
  static constexpr uint32_t kPackage = 0x83705A32;
  // The forward cycles the reference speeds come from.
  static constexpr uint32_t kRunCycle = NameCrc("RUN");
  static constexpr uint32_t kWalkCycle = NameCrc("WALK");

  // The one bank, made on first use.
  static LocomotionBank& GetInstance();
  // Level end: frees every clip of the bank, which the next Load rebuilds.
  static void Shutdown();
  static uint32_t GetPackageCRC() { return kPackage; }
  // Whether the core-pose value belongs to the class: 21 low standing, 51 high
  // standing, 721 and 722 the moving cycle; no value belongs to CP_OTHER.
  static bool IsValidLocomotionCorePoseCRC(uint32_t value, LOCOMOTION::CORE_POSE poseClass);

  // Analyses and registers every clip of the table on the skeleton, once; true. The
  // caller makes the skeleton's choreographer current around the call.
  bool Load(ORVO::Character::Skeleton& skeleton);
  bool IsLoaded() const { return m_loaded; }
  int GetCount() const { return m_count; }
  const LocomotionData* GetData(int index) const {
    return index >= 0 && index < m_count ? m_clips[index] : nullptr;
  }

  // Speed classes, from the fast (run) reference F and the slow (walk) reference S:
  // sprint 1.5 F, fast run 1.2 F, run F, walk S, slow walk 0.5 S, else 0. Step lengths
  // are half a forward cycle's distance for run and walk, else 0.
  float GetMotionSpeed(LOCOMOTION::MOTION_SPEED speed) const;
  LOCOMOTION::MOTION_SPEED GetMotionSpeedEnum(float speed) const;
  float GetStepLength(LOCOMOTION::MOTION_SPEED speed) const;

  // Searches; a core pose of CP_OTHER is searched as CP_STAND_HIGH.
  const LocomotionData* SearchLocomotionData(uint32_t id) const;
  const LocomotionData* SearchForwardMotionData(LOCOMOTION::MOTION_SPEED speed) const;
  const LocomotionData* SearchForwardMotionPhaseAdjustData(LOCOMOTION::MOTION_SPEED speed) const;
  const LocomotionData* SearchPivotTurnData(LOCOMOTION::MOTION_SPEED speed, LOCOMOTION::TURN_DIRECTION direction,
                                            LOCOMOTION::TURN_ANGLE angle) const;
  const LocomotionData* SearchLinearEntryTurnData(LOCOMOTION::MOTION_SPEED speed, LOCOMOTION::TURN_DIRECTION direction,
                                                  LOCOMOTION::TURN_ANGLE angle, LOCOMOTION::CORE_POSE pose) const;
  const LocomotionData* SearchLinearExitTurnData(LOCOMOTION::MOTION_SPEED speed, LOCOMOTION::TURN_DIRECTION direction,
                                                 LOCOMOTION::TURN_ANGLE angle, LOCOMOTION::CORE_POSE pose) const;
  const LocomotionData* SearchEntryData(LOCOMOTION::MOTION_SPEED speed, LOCOMOTION::CORE_POSE pose) const;
  const LocomotionData* SearchExitData(LOCOMOTION::MOTION_SPEED speed, LOCOMOTION::CORE_POSE pose) const;
  const LocomotionData* SearchStepData(LOCOMOTION::STEP_TYPE step, LOCOMOTION::CORE_POSE pose) const;

  // Registration (Load's): analyses the clip and appends it with its own variant
  // (AD_NONE, id). Null when the clip is refused or the bank is full; *missing, when
  // given, tells whether the package lacks the clip.
  LocomotionData* AddLocomotionData(uint32_t id, ORVO::Character::Skeleton& skeleton,
                                    const LOCOMOTION::Classification& classification, bool* missing = nullptr);

 private:
  struct Query;
  const LocomotionData* Search(const Query& query) const;
  void Clear();
  void SetReferenceSpeeds();

  bool m_loaded = false;
  int m_count = 0;
  LocomotionData* m_clips[kMaxClips] = {};
  float m_slowSpeed = 0.0f;
  float m_fastSpeed = 0.0f;
  float m_slowStepLength = 0.0f;
  float m_fastStepLength = 0.0f;
};
