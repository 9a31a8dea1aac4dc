/*
 * Scales elapsed console ticks by the current speed and nudges a movie's start time toward its
 * audio.
 */
#include "ui/movies/AvClock.h"

#include <cstdlib>

#include "platform/os/OSTime.h"

namespace Movra {

AV_MS_TIMER::AV_MS_TIMER() : m_last(OSGetTime()) {}

void AV_MS_TIMER::Update() {
  const int64_t now = OSGetTime();
  const uint64_t elapsed = static_cast<uint64_t>(now - m_last);
  m_ticks += m_speed == kAvSpeedNormal ? elapsed : (elapsed * m_speed) >> 12;
  m_last = now;
}

uint32_t AV_MS_TIMER::GetMS() {
  Update();
  return static_cast<uint32_t>(m_ticks / static_cast<uint64_t>(OSMillisecondsToTicks(1)));
}

void AV_MS_TIMER::SetSpeed(uint32_t speed) {
  // Counts the time so far at the old speed before switching.
  Update();
  m_speed = speed;
}

bool AvSyncStep(AvSync& sync, int32_t audioMs, int32_t t) {
  if (audioMs <= sync.lastAudioMs) return false;
  sync.lastAudioMs = audioMs;
  sync.drift = (audioMs - t) + sync.drift - sync.drift / 8;
  if (std::abs(sync.drift) <= kAvDriftLimit) return false;
  // A drift of 400 moves the start back 50 ms, so movie time jumps ahead by 50.
  sync.clockStart -= sync.drift / 8;
  sync.drift = 0;
  return true;
}

}  // namespace Movra
