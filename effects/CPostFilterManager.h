#pragma once

#include "render/CColor.h"
// Full-screen filters run after the 3D pass, and the manager that runs them in the
// order they were added. Filters draw nothing: each filter exists as its
// singleton, and adding one keeps nothing. The bloom and blur filters keep each
// player's stack of settings, which effects (low health, shell shock) push and pop;
// the level load's Init empties the stacks.

class CPostFilter {
 public:
  CPostFilter() = default;
  CPostFilter(const CPostFilter&) = delete;
  CPostFilter& operator=(const CPostFilter&) = delete;
};

class CPostFilterManager {
 public:
  static void InitClass();
  static void Init();
  static void Reset();
  static void Shutdown();
  // Registers a filter to run from the given time on.
  static void AddPostFilter(CPostFilter* filter, float applicationTime);
};

class CBloomFilter : public CPostFilter {
 public:
  static CBloomFilter* GetSingleton();
  // The level's bloom settings.
  void SetBloomClampR(float value) { m_clampR = value; }
  void SetBloomClampG(float value) { m_clampG = value; }
  void SetBloomClampB(float value) { m_clampB = value; }
  void SetBloomClampScale(float value) { m_clampScale = value; }
  void SetScaleModifier(float value) { m_scaleModifier = value; }

  static constexpr int kMaxPlayers = 4;
  // A player's bloom setting.
  struct Setting {
    int intensity = 0;  // 0 to 255
    CColor colour{255, 255, 255, 255};
    int level = 0;  // 0 to 3
  };
  // Pushes a setting on the player's stack (false when it already holds two above its
  // base) or, without push, replaces the base setting. Intensity is clamped to 0-255,
  // level to 0-3; fadeTicks is the fade towards it. False for a player outside 0-3.
  bool Set(int player, int intensity, const CColor& colour, int level, int fadeTicks, bool push);
  // Pops the player's top setting (nothing at the base).
  void Pop(int player, int fadeTicks);
  // Pushed settings above the base (0 to 2), and the setting on top.
  int GetDepth(int player) const;
  const Setting& GetTop(int player) const;
  // Empties every player's stack and switches the bloom back on.
  void ResetSettings();
  // Bloom for every player, on or off (the round end switches it off).
  void SetEnableBloom(bool enabled) { m_enabled = enabled; }
  bool IsBloomEnabled() const { return m_enabled; }
  // 1 makes the manager apply the bloom after the other filters (a scope overlay shows).
  int32_t m_applyLast = 0;

 private:
  struct Stack {
    Setting slots[3];
    int depth = 0;
    int fadeTicks = 0;
  };
  Stack m_stacks[kMaxPlayers];
  bool m_enabled = true;
  float m_clampR = 0.0f;
  float m_clampG = 0.0f;
  float m_clampB = 0.0f;
  float m_clampScale = 0.0f;
  float m_scaleModifier = 0.0f;
};

class CSniperScopeFilter : public CPostFilter {
 public:
  static CSniperScopeFilter* GetSingleton();
  // The scope overlay of the current view (scope texture, viewport index).
  void TurnOn(const void* scopeTexture, int viewportIndex);
  void TurnOff();
};

class CBlurFilter : public CPostFilter {
 public:
  static CBlurFilter* GetSingleton();

  static constexpr int kMaxPlayers = 4;
  // A player's radial blur setting.
  struct Setting {
    int strength = 0;  // 0 (off) to 255
    CColor colour{255, 255, 255, 255};
    int passes = 0;
    float passStep = 0.0f;
    int alphaLevel = 0;
    bool outward = true;
    bool additive = true;
    bool masked = true;
  };
  // Pushes a setting on the player's stack (false when it already holds two above its
  // base) or, without push, replaces the setting on top; fadeSeconds is the fade
  // towards it. False for a player outside 0-3.
  bool Set(int player, int strength, const CColor& colour, int passes, float passStep, int alphaLevel, bool outward,
           bool additive, bool masked, float fadeSeconds, bool push);
  // Pops the player's top setting (nothing at the base).
  void Pop(int player, float fadeSeconds);
  int GetDepth(int player) const;
  const Setting& GetTop(int player) const;
  void ResetSettings();

 private:
  struct Stack {
    Setting slots[3];
    int depth = 0;
    float fadeSeconds = 0.0f;
  };
  Stack m_stacks[kMaxPlayers];
};

class CGrain : public CPostFilter {
 public:
  static CGrain* GetSingleton();
};

class CEndOfLevelFilter : public CPostFilter {
 public:
  static CEndOfLevelFilter* GetSingleton();
  // How far the end-of-level blur has gone: 0 none (each level starts so), 1 while the
  // level's end runs. Main thread only.
  static inline float m_BlurLevel = 0.0f;
};

class CBlackAndWhiteFilter : public CPostFilter {
 public:
  static CBlackAndWhiteFilter* GetSingleton();
};
