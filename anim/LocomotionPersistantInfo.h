#pragma once
// What one locomotion solver leaves for the next, or for a stationary action: the
// soldier's heading (radians), core-pose value and aim direction. Each soldier
// animation controller holds one.

#include <cstdint>

#include "anim/LocomotionTypes.h"

class LocomotionPersistantInfo {
 public:
  void SetInfo(float heading, uint32_t corePose, LOCOMOTION::AIM_DIRECTION aim) {
    m_heading = heading;
    m_corePose = corePose;
    m_aim = aim;
    m_valid = true;
  }
  // Copies the stored values, valid or not.
  void GetInfo(float& heading, uint32_t& corePose, LOCOMOTION::AIM_DIRECTION& aim) const {
    heading = m_heading;
    corePose = m_corePose;
    aim = m_aim;
  }
  bool IsInfoValid() const { return m_valid; }

 private:
  float m_heading = 0.0f;
  uint32_t m_corePose = 0;
  LOCOMOTION::AIM_DIRECTION m_aim = LOCOMOTION::AD_NONE;
  bool m_valid = false;
};
