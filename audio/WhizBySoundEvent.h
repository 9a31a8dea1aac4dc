#pragma once
// A bullet or rocket whizzing past the listener: "WhizBy" ("WhizBy_Rocket" for a
// rocket) in the zone's variant first, played on the listener and swept from the
// azimuth where the projectile came from to the one where it leaves, while its distance
// runs from +distance through 0 to -distance (heard as coming and going). At most three
// sweep at once; a fourth stops the newest of them. Main thread; the sweep runs in the
// schedule's update notifications.

#include <cstdint>

#include "audio/GameSoundEvents.h"

class WhizBySoundEvent : public Qor3SoundEvent {
 public:
  static constexpr int kMostWhizBys = 3;
  // The azimuth circle of the sweep: 65535 units (not 65536).
  static constexpr int kAzimuthCircle = 65535;

  uint32_t SendEvent() override;
  static void NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);
  static void InitStaticData();
  // The whiz-bys sweeping now, and the newest of them (null when none).
  static int GetNumActive();
  static const WhizBySoundEvent* GetNewest();
  // The CRC-32 of "WhizBy_Rocket", the type that selects the rocket's sound.
  static uint32_t RocketType();

  int startAzimuth = 0;
  int endAzimuth = 0;
  int azimuthStep = 0;
  float distanceStep = 0.0f;
  uint32_t handle = 0;
  float remainingTime = 0.0f;
  uint32_t type = 0;
  float signedDistance = 0.0f;

  // One update of the sweep by the entry's callback ticks: the new azimuth and distance.
  void Advance(float ticks);
};

// The whiz-by of a projectile from `origin` along `direction` past the listener's node:
// -12 while sound is disabled, else the sent event's handle.
int64_t PlayBulletWhiz(const CVector3& origin, const CVector3& direction, const SceneNode* listener, uint32_t type);
