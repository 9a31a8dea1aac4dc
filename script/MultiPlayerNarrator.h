#pragma once
// The multiplayer announcer: general messages to every player, team messages and
// player messages. Main thread. With sound disabled (audio/Sound.h) it is silent,
// but it keeps the general messages of the round it announced, in order, so that
// what the players would have heard can be followed.

#include <cstdint>
#include <vector>

class MultiPlayerNarrator {
 public:
  static void BroadcastGeneralMessage(int32_t message);
  static void BroadcastTeamSpecificMessage(int32_t message, int team);
  static void BroadcastPlayerSpecificMessage(int32_t message, int playerIndex);

  // The general messages announced since the last ClearAnnounced, oldest first
  // (the most recent 64).
  static const std::vector<int32_t>& GetAnnouncedGeneralMessages();
  static void ClearAnnounced();
};
