#pragma once
// The player's health, owned by the Player: its value between a floor and the maximum,
// changes and what they start (the low-health screen effects, a stopped sprint, the
// hit hooks), timed invincibility, regeneration after a delay, and the low-health
// heartbeat and breathing. Frames are of 1/59.94 s. Main thread.

class DamageEvent;
class Player;

class PlayerHealth {
 public:
  explicit PlayerHealth(Player& player) : m_player(player) {}
  PlayerHealth(const PlayerHealth&) = delete;
  PlayerHealth& operator=(const PlayerHealth&) = delete;

  // Health lies between a floor (5 with the god-mode cheat, the invincibility floor
  // while invincible, else 0) and the maximum (the player's GetHealthMax raised by the
  // medal bonus). Set clamps and reports whether the stored value changed; Modify adds
  // (damage stops a sprint and takes rally mode's factor) and moves the low-health
  // effects with the new share of GetHealthMax; with an event it also calls the
  // player's hit hooks, and a change of 0 does nothing.
  float Get() const { return m_health; }
  bool Set(float health);
  bool Modify(float change);
  bool Modify(float change, const DamageEvent& event);
  float GetMaximum() const;

  // On: health stays at or above the fraction (clamped to 0..1) of GetHealthMax for
  // `frames` (0: until switched off). Off: the floor goes.
  void SetInvincibility(bool on, float frames, float healthFraction);
  void SetFloor(float floor) { m_floor = floor; }
  void SetInvincibilityTime(float frames) { m_invincibilityTime = frames; }
  float GetInvincibilityTime() const { return m_invincibilityTime; }
  // Each begin-update: timed invincibility runs out.
  void StepInvincibility(float frames);

  // Per frame: the death sequence at 0, regeneration after the delay, the low-health
  // heartbeat and breathing.
  void Update(float frames);
  // The delay (seconds) before health regenerates after a hit and the rate (health a
  // second) it regenerates at, which the player variant sets.
  void SetRegeneration(float delay, float rate) {
    m_regenerateDelay = delay;
    m_regenerationRate = rate;
  }
  float GetRegenerateDelay() const { return m_regenerateDelay; }
  float GetRegenerationRate() const { return m_regenerationRate; }

  // The low-health screen effects, by the share of GetHealthMax: state 1 pushes the
  // level's low-health bloom (once per activation) and 0.6 of its blur on the player's
  // view, state 2 the full blur; normal health and a respawn pop what they pushed.
  void OnTransitionToLowHealthState1();
  void OnTransitionToLowHealthState2();
  void OnTransitionToNormalHealthState();
  void RemoveLowHealthEffects();
  bool AreLowHealthEffectsActive() const { return m_lowHealthEffectsActive; }

 private:
  bool IsProtected() const;
  // Regeneration begins: the encounters hear of it below the normal share.
  void OnRegenerate();
  void PlayLowHealthSounds(float seconds);
  void PushLowHealthEffects(float blurShare);
  void PopLowHealthBlur();

  Player& m_player;
  float m_health = 0.0f;
  float m_floor = 0.0f;
  float m_invincibilityTime = 0.0f;  // frames
  float m_heartbeatTimer = 0.0f;     // seconds
  float m_breathingTimer = 0.0f;     // seconds
  float m_regenerateDelay = 0.0f;    // seconds
  float m_regenerationRate = 0.0f;   // health a second
  bool m_lowHealthEffectsActive = false;
  bool m_lowHealthBloomPushed = false;
  int m_lowHealthBlurPushes = 0;      // blur levels the low-health effects pushed
  float m_lowHealthBlurShare = 0.0f;  // the share of the level's blur they show
};
