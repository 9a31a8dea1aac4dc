#pragma once
// Shell shock: for a few seconds after a near blast the player's camera shakes, the pad
// rumbles, the screen flashes, blooms and blurs and a full-screen motion blur runs;
// types 1 and 2 also switch on the "ShellShock" audio bus and send music events 5 and
// 6 (single local player only). Each player owns one manager; the player's reset calls
// Init, its begin-update Update with the frame time, and Player::ActivateShellShock
// starts a shock. The type picks a block of the player tuning (ShellShockTuning) and
// of the level's colours. Main thread.

#include <cstdint>

class Player;

// Set by the pause menu's cheats: no new shell shock starts while it is non-zero.
extern uint8_t g_bDisableShellShock;

class ShellShockManager {
 public:
  enum EShellShockType : int32_t { kType0 = 0, kType1 = 1, kType2 = 2 };
  enum EShellShockState : int32_t { kInactive = 0, kActive = 1, kFading = 2 };
  // The sound state: idle, or the music event last sent.
  static constexpr int32_t kSoundIdle = 0;
  static constexpr int32_t kSoundPlaying = 5;
  static constexpr int32_t kSoundEnded = 6;
  // The CRC-32 of "ShellShock" and the bus's priority slot.
  static constexpr uint32_t kShellShockBus = 0xAB2357B0;
  static constexpr int kBusSlot = 4;
  // Seconds after an audible shock ends before the next may be heard.
  static constexpr float kSoundCooldown = 0.33f;

  // Stores the player; the state becomes inactive and effects already pushed stay.
  void Init(Player* player);
  // Nothing while shell shock is disabled, the player's rally mode is active, or for a
  // type outside 0-2; otherwise the type and strength are stored and the shock becomes
  // active (a running shock keeps its time; a fading one starts again).
  void StartShellShock(int type, float strength);
  // dt in ticks.
  void Update(float dt);
  void SetState(EShellShockState state);

  EShellShockState GetState() const { return m_state; }
  EShellShockType GetType() const { return m_type; }
  float GetStrength() const { return m_strength; }
  float GetRemainingTime() const { return m_remainingTime; }
  float GetFadeTime() const { return m_fadeTime; }
  float GetSoundCooldown() const { return m_soundCooldown; }
  bool IsBloomPushed() const { return m_bloomPushed; }
  bool IsBlurPushed() const { return m_blurPushed; }
  int32_t GetSoundState() const { return m_soundState; }

 private:
  void ProcessActive(float dt);
  void ProcessInactive(float dt);
  void OnActivate();
  void OnFade();
  void OnDeactivate();
  void RemoveShellShockFilters(int bloomPopFade, float blurPopFade);
  void StartSoundEffects();
  void EndSoundEffects();
  int GetPlayerIndex() const;

  Player* m_player = nullptr;
  EShellShockState m_state = kInactive;
  EShellShockType m_type = kType0;
  float m_remainingTime = 0.0f;  // seconds
  float m_fadeTime = 0.0f;       // seconds
  float m_soundCooldown = 0.0f;  // seconds
  float m_strength = 1.0f;
  bool m_blurPushed = false;
  bool m_bloomPushed = false;
  int32_t m_soundState = kSoundIdle;
};
