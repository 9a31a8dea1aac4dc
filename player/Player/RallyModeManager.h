#pragma once
// A single player's rally mode: gameplay events (hits, kills, objectives) queued by the
// statistics code earn rally points up to 100; a full meter makes rally mode ready, the
// rally button activates it, and while active the points drain, the world slows, the
// view blooms, blurs and narrows, a heartbeat beats, the damage the player takes is
// scaled by the tuning and his gun may fire without using ammunition. One manager per
// player; a multiplayer game never changes its state. Main thread only.

#include <cstdint>

class Player;

class RallyModeManager {
 public:
  enum ERallyModeState : int32_t { kInactive = 0, kReady = 1, kActive = 2 };
  static constexpr int kQueueSize = 10;
  static constexpr float kMaxPoints = 100.0f;
  // The window in which kills count as one streak.
  static constexpr float kMultiKillSeconds = 3.0f;

  RallyModeManager();

  // Binds the player, makes the manager available and resets it.
  void Init(Player* player);
  // Inactive, no points, no streak, no one-shot kills, the queue empty.
  void Reset();
  // Queues a statistics category for the next update; the eleventh event before an
  // update is dropped with a message.
  void AddToRallyQueue(int32_t category);
  void ResetRallyQueue();
  // Per frame (ticks): inactive, the queue's points (and, at a full meter, ready);
  // active, the drain and its effects.
  void Update(float frames);
  // Inactive from any state, ready only from inactive, active only from ready. Refused
  // without a player, in a multiplayer game and while shell shock runs.
  void SetState(int32_t state);

  int32_t GetState() const { return m_state; }
  bool IsActive() const { return m_state == kActive; }
  float GetPoints() const { return m_points; }
  void SetPoints(float points);
  int GetKillStreak() const { return m_killStreak; }
  float GetMultiKillTimer() const { return m_multiKillTimer; }
  int GetQueueCount() const { return m_queueCount; }

  // The factor of the damage the player receives: the tuning's rally damage factor
  // while active, else 1.0.
  float GetPlayerReceiveDamage() const;
  // The factor of the player's spread while active.
  static constexpr float GetPlayerAccuracyScaler() { return 0.75f; }
  static constexpr float GetRunSpeedModifier() { return 1.0f; }
  static constexpr float GetJumpHeightModifier() { return 1.0f; }
  // Uses one of the one-shot kills: true when one was left, else false.
  bool TakeOneShotKill() {
    if (m_oneShotKills <= 0) return false;
    --m_oneShotKills;
    return true;
  }
  // The current gun fires without using ammunition while active, when the tuning
  // allows it and the gun is not of type 1.
  void ApplyNotConsumingAmmo();
  static float FallOffRate();

  int32_t m_oneShotKills = 0;

 private:
  void AccumulatePoints(float frames);
  void ProcessQueue();
  void ResolveKills(float frames);
  void ProcessActive(float frames);
  void AddPoints(float points);
  // Counts the finished streak's size in the rally statistics (nothing for 0 or 1).
  void CountStreak() const;
  void OnActivate();
  void OnDeactivate();

  Player* m_player = nullptr;
  int32_t m_state = kInactive;
  float m_points = 0.0f;
  float m_multiKillTimer = 0.0f;  // seconds
  float m_heartbeatTimer = 0.0f;  // seconds
  bool m_firstThresholdReached = false;
  bool m_secondThresholdReached = false;
  bool m_available = false;
  int m_killStreak = 0;
  int m_queueCount = 0;
  int32_t m_queue[kQueueSize];
  bool m_bloomPushed = false;
  bool m_blurPushed = false;
};
