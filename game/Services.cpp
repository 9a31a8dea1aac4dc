#include "game/Services.h"

namespace kestrel::game {
constinit Services g_services;

PlayerTuning CurrentPlayerTuning() {
  PlayerTuning tuning;
  if (g_services.playerTuning == nullptr || !g_services.playerTuning(&tuning)) return PlayerTuning{};
  return tuning;
}
}
