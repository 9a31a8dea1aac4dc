/*
 * Wraps three hooks of the shared table so that callers get a usable answer even while a hook is
 * empty.
 */
#include "game/Services.h"

#include <cstdio>

namespace kestrel::game {
constinit Services g_services;

PlayerTuning CurrentPlayerTuning() {
  PlayerTuning tuning;
  // Returns fresh defaults, so nothing a failing hook wrote into `tuning` reaches the caller.
  if (g_services.playerTuning == nullptr || !g_services.playerTuning(&tuning)) return PlayerTuning{};
  return tuning;
}

bool LevelInPlay() { return g_services.levelInPlay != nullptr && g_services.levelInPlay(); }

void CurrentLevelName(char* name, size_t length) {
  CurrentLevelInfo info;
  if (g_services.currentLevel != nullptr && g_services.currentLevel(&info)) {
    std::snprintf(name, length, "level %d_%d", info.numbers[0], info.numbers[1]);
  } else {
    std::snprintf(name, length, "the level");
  }
}
}
