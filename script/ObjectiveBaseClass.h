#pragma once
// The multiplayer mode object: the leading team and the leading player that scoring
// reads and sets. Main thread.
//
// The program has no multiplayer modes, so no mode object exists:
// GetCurrentMode is null and scoring finds no leader (-1).

#include <cstdint>

class ObjectiveBaseClass {
 public:
  static constexpr int32_t kNone = -1;

  // The mode of the level being played; null when there is none.
  static ObjectiveBaseClass* GetCurrentMode();

  int32_t GetLeadingTeam() const { return m_leadingTeam; }
  void SetLeadingTeam(int32_t team) { m_leadingTeam = team; }
  int32_t GetLeadingPlayer() const { return m_leadingPlayer; }
  void SetLeadingPlayer(int32_t player) { m_leadingPlayer = player; }

 private:
  int32_t m_leadingTeam = kNone;
  int32_t m_leadingPlayer = kNone;
};
