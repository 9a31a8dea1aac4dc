#pragma once
// Cameras. Class lifecycle steps run by start-up, the level load, restart and shutdown.
// The class keeps no class-wide state yet, so each step has nothing to create, clear or
// free. A camera object holds its clip planes and option bytes; its view and
// projection come with the camera itself.

#include <cstdint>

#include "core/ClassAllocation.h"

class CCamera {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static void InitClass();

  void SetNearPlane(float distance) { m_near = distance; }
  void SetFarPlane(float distance) { m_far = distance; }
  float GetNearPlane() const { return m_near; }
  float GetFarPlane() const { return m_far; }
  void SetOptions(uint8_t first, uint8_t second, uint8_t third);
  const uint8_t* GetOptions() const { return m_options; }

 private:
  float m_near = 0.4f;
  float m_far = 200.0f;
  uint8_t m_options[3] = {};
};
