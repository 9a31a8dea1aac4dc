#pragma once
// The player tuning soldier tests run under (the level's "PlayerTuning" property):
// head hits x1.5, arms x0.75, legs x0.5, the body x1.

#include "game/Services.h"

namespace testsupport {

inline bool SoldierTuning(kestrel::game::PlayerTuning* tuning) {
  *tuning = kestrel::game::PlayerTuning{};
  tuning->headDamageFactor = 1.5f;
  tuning->armDamageFactor = 0.75f;
  tuning->legDamageFactor = 0.5f;
  tuning->bodyDamageFactor = 1.0f;
  return true;
}

}  // namespace testsupport
