#pragma once
// The movie's millisecond clock over the console's time base, which can be slowed,
// stopped or sped up (speed in 4.12 fixed point, 0x1000 = 1.0), and the step that pulls
// it toward the audio's play position.

#include <cstdint>

namespace Movra {

inline constexpr uint32_t kAvSpeedNormal = 0x1000;
inline constexpr uint32_t kAvSpeedMost = 0x4000;
// The drift (ms) above which the clock start moves by an eighth of it.
inline constexpr int32_t kAvDriftLimit = 264;

class AV_MS_TIMER {
 public:
  AV_MS_TIMER();
  void Update();
  uint32_t GetMS();
  void SetSpeed(uint32_t speed);

 private:
  int64_t m_last = 0;
  uint64_t m_ticks = 0;
  uint32_t m_speed = kAvSpeedNormal;
};

// The audio-sync state of a playing movie: the clock start, the last audio position
// seen and the drift accumulated from the positions since.
struct AvSync {
  int64_t clockStart = 0;
  int32_t lastAudioMs = 0;
  int32_t drift = 0;
};

// One audio position `audioMs` against the clock's movie time `t`: positions that do
// not advance change nothing; otherwise the drift accumulates and, past the limit, the
// clock start moves by an eighth of it. True when the clock start moved.
bool AvSyncStep(AvSync& sync, int32_t audioMs, int32_t t);

}  // namespace Movra
