#pragma once
// The bloom post filter's settings: each player (split-screen view) has a stack of
// three bloom settings (slot 0 the base), so that an effect (low health, shell shock,
// rally mode, a scripted sequence, a bloom trigger) can push a setting and later pop
// back to the one underneath; the setting shown fades towards the top of the stack.
// It runs in the post chain before the first-person hands and saves its settings in
// checkpoints. Main thread only.

#include <cstdint>

#include "effects/CFilter.h"
#include "effects/PlayerSettingStack.h"
#include "render/CColor.h"

class CBloomFilter : public CFilter {
 public:
  // One bloom setting. The clamp and scale fields are stored and saved only.
  struct Setting {
    float intensity = 0.0f;                         // grey level of the glow region, 0 to 255
    CColor4f colour{255.0f, 255.0f, 255.0f, 255.0f};  // tint of the bloom added over the view
    float clamp[4] = {128.0f, 128.0f, 128.0f, 128.0f};
    int32_t clampScale = 6;
    float scaleModifier = 1.0f;
    int32_t level = 0;  // extra blur passes over the glow, 0 to 3
    bool clampEnable = false;
  };

  static constexpr int kTopDepth = 2;

  constexpr CBloomFilter() = default;

  // Creates the filter if there is none and switches bloom on; Shutdown forgets its
  // settings. The filter itself lives for the whole run.
  static void Init();
  static void Shutdown();
  static CBloomFilter* GetSingleton();

  // Pushes a setting (false, with nothing changed, when two are already pushed) or,
  // without push, replaces the base setting while one is pushed (else the top).
  // Intensity is clamped to 0-255 and level to 0-3; the fade towards the new top takes
  // fadeTicks. False for a player outside 0-3.
  bool Set(int player, int intensity, const CColor& colour, int level, int fadeTicks, bool push);
  // Pops back one setting (nothing at the base) and fades to it over fadeTicks.
  void Pop(int player, int fadeTicks);
  // Pushed settings above the base (0 to 2), the setting on top and the one shown.
  int GetDepth(int player) const;
  const Setting& GetTop(int player) const;
  const Setting& GetCurrent(int player) const;
  // Every player's stack back to the defaults (the level restart's Reset).
  void ResetSettings() { Reset(); }

  // Bloom for every view, on or off (the round end switches it off).
  void SetEnableBloom(bool enabled) { m_enabled = enabled; }
  bool IsBloomEnabled() const { return m_enabled; }
  // Nothing drawn for the player's views while set (a static camera shows); kept by
  // Reset.
  void SetOff(int player, bool off);
  bool IsOff(int player) const;

  // The level's clamp and scale values, into player 0's shown setting.
  void SetBloomClampEnable(bool enable) { m_players[0].current.clampEnable = enable; }
  void SetBloomClampR(float value) { m_players[0].current.clamp[0] = value; }
  void SetBloomClampG(float value) { m_players[0].current.clamp[1] = value; }
  void SetBloomClampB(float value) { m_players[0].current.clamp[2] = value; }
  void SetBloomClampScale(float value) { m_players[0].current.clampScale = static_cast<int32_t>(value); }
  void SetScaleModifier(float value) { m_players[0].current.scaleModifier = value; }

  // Queues the glow set-up into render bin 27 of the view (when the view's player has
  // bloom enabled); Apply (bin 32) then adds the glow over the view.
  void Apply(CDrawContext& drawContext) override;
  void Prepare(CDrawContext& drawContext) override;
  // The queued set-up: borrows a half-size region of the frame buffer, grey at the
  // player's intensity, with the view's depth, and points the view at it, so that the
  // glowing objects of bins 28 and 29 draw into it.
  static void PrepareForGlowRendering(CDrawContext* drawContext, uint32_t* arguments);
  // Gives the view its rectangle back, multiplies a quarter-size copy of the view by
  // the glow, blurs it level times, puts the borrowed region back and adds the tinted
  // glow over the view.
  void Apply_NGC(CDrawContext& drawContext);
  // Fades each local player's shown intensity and colour towards the top of the stack.
  void Update(float dt) override;
  void Reset() override;
  CBloomFilter* AsBloomFilter() override { return this; }

  // Checkpoints: the apply-last word, the current player, then per player its flags,
  // depth, fade time and four settings.
  void SaveState();
  void RestoreState();

  // 1: the post chain applies the bloom after the other filters of its list (a
  // sniper scope shows while the player is hurt).
  int32_t m_applyLast = 0;

 private:
  using Player = PlayerSettingStack<Setting, kTopDepth>;

  static bool IsPlayer(int player) { return player >= 0 && player < kMaxPlayers; }
  // Writes or reads the checkpointed values in their stream order.
  void SerializeState();

  // Borrows the glow region for the view (PrepareForGlowRendering's work).
  void BorrowGlowRegion(CDrawContext& drawContext, int player);
  // Gives the view its own rectangle back.
  void RestoreViewport(CDrawContext& drawContext);
  // Gives back a borrowed region untouched: the view's rectangle and its pixels.
  void GiveBackGlowRegion(CDrawContext& drawContext);

  Player m_players[kMaxPlayers];
  int32_t m_currentPlayer = -1;
  bool m_enabled = true;
  // Whether a glow region is borrowed and the view points at it, so that Apply gives
  // back only what the set-up took (a set-up not queued, the pool being full, took
  // nothing).
  bool m_glowRegionBorrowed = false;
};
