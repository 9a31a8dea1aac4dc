#pragma once
// A multiplayer player's rally mode, as far as the player, its hits on other players
// and shell shock read it: its state, the damage and accuracy factors of the active
// state, and the one-shot kills it holds, each making the player's next hit kill at
// once. Main thread only.

#include <cstdint>

class RallyModeManager {
 public:
  static constexpr int32_t kActive = 2;

  bool IsActive() const { return m_state == kActive; }
  // The factor of the damage the player receives: the tuning's rally damage factor
  // while active, else 1.0.
  float GetPlayerReceiveDamage() const;
  // The factor of the player's spread while active.
  static constexpr float GetPlayerAccuracyScaler() { return 0.75f; }
  // Uses one of the one-shot kills: true when one was left, else false.
  bool TakeOneShotKill() {
    if (m_oneShotKills <= 0) return false;
    --m_oneShotKills;
    return true;
  }

  int32_t m_oneShotKills = 0;
  int32_t m_state = 0;
};
