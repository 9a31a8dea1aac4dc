#pragma once
// The multiplayer announcer: general messages to every player, team messages and
// player messages. Main thread. With sound disabled (audio/Sound.h) it is silent.

#include <cstdint>

class MultiPlayerNarrator {
 public:
  static void BroadcastGeneralMessage(int32_t message);
  static void BroadcastTeamSpecificMessage(int32_t message, int team);
  static void BroadcastPlayerSpecificMessage(int32_t message, int playerIndex);
};
