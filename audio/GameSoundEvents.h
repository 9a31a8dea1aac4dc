#pragma once
// Game sound events: a sound played by alias at an emitter, a gunshot with its
// weapon's details, and impact sounds of surfaces. Main thread.
//
// Sound is disabled in this program (audio/Sound.h): an event is counted and then
// dropped, and the handle it answers is 0 (no sound started), which callers treat as
// a sound that did not start.

#include <cstdint>

#include "core/CVector3.h"

class CMatrix;

// An emitter fixed at a world position.
struct PositionSoundEmitter {
  CVector3 position{0.0f, 0.0f, 0.0f};
};

class SoundAliasEvent {
 public:
  SoundAliasEvent(uint32_t alias, const PositionSoundEmitter& emitter) : m_alias(alias), m_emitter(emitter) {}
  // The handle of the started sound; 0: none started.
  uint32_t SendEvent();

  uint32_t GetAlias() const { return m_alias; }
  // Alias events sent since start-up.
  static int GetNumSent();

 private:
  uint32_t m_alias;
  PositionSoundEmitter m_emitter;
};

class GunshotSoundEvent {
 public:
  uint32_t SendEvent();
  // Ends a looping gunshot by its handle; 0 is ignored.
  static void EndEvent(uint32_t handle);
  // Gunshot events sent since start-up.
  static int GetNumSent();

  int16_t gunType = 0;  // the weapon's sound index
  bool playerFlag = false;
  float pitchMultiplier = 1.0f;
  PositionSoundEmitter emitter;
  float azimuth = 0.0f;
  float distance = 0.0f;
  int32_t bulletAzimuth = 0;
  int32_t bulletDistance = 0;
  int16_t clipCount = 0;
  int16_t clipSize = 0;
  bool looping = false;
  bool loopEnd = false;
  bool ironSights = false;
  bool dryFire = false;
};

// The direction of a position as a listener (its world matrix) hears it: the
// horizontal angle from the listener's front toward its right, 65536 to a full turn
// (0 ahead, 16384 to the right, 32768 behind).
int32_t GetAzimuth(const CVector3& position, const CMatrix& listener);

// Impact-sound surfaces of bodies and the projectile kind of a bullet.
inline constexpr int kImpactSurfaceFlesh = 42;
inline constexpr int kImpactSurfaceHelmet = 43;
inline constexpr int kImpactProjectileBullet = 1;

// The impact sound of a surface's sound index at a position.
void PlayImpactSound(int soundIndex, int kind, const CVector3& position, bool a, bool b);
// Impact sounds played since start-up, and the surface sound index of the last one
// (-1 before the first).
int GetNumImpactSoundsPlayed();
int GetLastImpactSoundIndex();
