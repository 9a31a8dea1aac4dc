#pragma once
// The multiplayer announcer: a message number of one of four kinds (team, player, hill
// capture, general) becomes the sound alias (CRC-32 of its name) everybody hears: it
// plays without emitter, on every view alike, at the alias's own pitch. Each chosen
// alias is also written, one line each, to the announcer print channel (off by
// default) and kept in order (the most recent 64), so that what the players hear can
// be followed. A message number past its kind's range, a player index outside 0 to 3
// and a hill location outside 0 to 4 choose nothing. Main thread.

#include <cstdint>
#include <vector>

class MultiPlayerNarrator {
 public:
  static constexpr int32_t kTeamMessages = 22;
  static constexpr int32_t kPlayerMessages = 11;
  static constexpr int32_t kHillLocations = 5;
  static constexpr int32_t kGeneralMessages = 10;

  // Team 1 hears the Allied alias, any other team value the Axis alias.
  static void BroadcastTeamSpecificMessage(int32_t message, int team);
  static void BroadcastPlayerSpecificMessage(int32_t message, int playerIndex);
  // The hill capture (message 0 only) at a hill location.
  static void BroadcastBlitzkriegSpecificMessage(int32_t message, int location, int team);
  // Messages 0 and 1 have no line.
  static void BroadcastGeneralMessage(int32_t message);

  // The alias of a message; 0 for none.
  static uint32_t TeamAlias(int32_t message, int team);
  static uint32_t PlayerAlias(int32_t message, int playerIndex);
  static uint32_t BlitzkriegAlias(int32_t message, int location, int team);
  static uint32_t GeneralAlias(int32_t message);

  // The general messages announced since the last ClearAnnounced, oldest first
  // (the most recent 64).
  static const std::vector<int32_t>& GetAnnouncedGeneralMessages();
  // Every alias chosen since the last ClearAnnounced, oldest first (the most recent 64).
  static const std::vector<uint32_t>& GetAnnouncedAliases();
  static void ClearAnnounced();
};
