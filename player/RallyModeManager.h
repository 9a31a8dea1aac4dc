#pragma once
// A multiplayer player's rally mode, as far as hits on other players and shell shock
// read it: its state and the one-shot kills it holds, each making the player's next
// hit kill at once. Main thread only.

#include <cstdint>

class RallyModeManager {
 public:
  static constexpr int32_t kActive = 2;

  bool IsActive() const { return m_state == kActive; }
  // Uses one of the one-shot kills: true when one was left, else false.
  bool TakeOneShotKill() {
    if (m_oneShotKills <= 0) return false;
    --m_oneShotKills;
    return true;
  }

  int32_t m_oneShotKills = 0;
  int32_t m_state = 0;
};
