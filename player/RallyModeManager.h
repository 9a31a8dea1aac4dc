#pragma once
// A multiplayer player's rally mode, as far as hits on other players read it: the
// one-shot kills it holds, each making the player's next hit kill at once. Main
// thread only.

#include <cstdint>

class RallyModeManager {
 public:
  // Uses one of the one-shot kills: true when one was left, else false.
  bool TakeOneShotKill() {
    if (m_oneShotKills <= 0) return false;
    --m_oneShotKills;
    return true;
  }

  int32_t m_oneShotKills = 0;
};
