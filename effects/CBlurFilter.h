#pragma once
// The radial blur post filter's settings: each player (split-screen view) has a stack
// of three blur settings (slot 0 the base), so that low health, shell shock or rally
// mode can push a blur and later pop back to the one underneath; the setting shown
// fades towards the top of the stack. Its flags and counts switch only while the blur
// is invisible. The passes are multiplied by the level's mask image when a setting asks
// for it. It runs in the post chain before the first-person hands. Main thread only.

#include <cstdint>

#include "effects/CFilter.h"
#include "effects/PlayerSettingStack.h"
#include "render/CColor.h"

namespace ZQGL {
class TAR;
}

class CBlurFilter : public CFilter {
 public:
  // One blur setting.
  struct Setting {
    float strength = 0.0f;                            // opacity scale, 0 (off) to 255
    CColor4f colour{255.0f, 255.0f, 255.0f, 255.0f};  // vertex colour; alpha the base opacity
    int32_t passes = 0;                               // enlarged copies drawn
    float passStep = 0.0f;                            // inset per pass, a share of the view
    int32_t alphaLevel = 0;                           // opacity factor min(1, 2 x level / 255)
    bool outward = true;                              // insets grow (true) or shrink to zero
    bool additive = true;                             // passes add light, or blend by alpha
    bool masked = true;                               // passes go through the mask image
  };

  static constexpr int kTopDepth = 2;
  // Set clamps a setting's strength to 0..kMaxStrength and its passes to
  // 0..kMaxPasses: the passes come from level data, and each is a full-view draw.
  static constexpr int kMaxStrength = 255;
  static constexpr int kMaxPasses = 16;

  constexpr CBlurFilter() = default;

  // Level load: makes the mask texture from the first image of the shape file in the
  // level data record's mask field (none, said, when the file is missing or unsound;
  // masked settings then draw unmasked) and resets the settings.
  static void Init();
  // Level end: frees the mask and resets the settings.
  static void Shutdown();
  static CBlurFilter* GetSingleton();
  static bool HasMask() { return s_mask != nullptr; }

  // Pushes a setting (false, with nothing changed, when two are already pushed) or,
  // without push, overwrites the top; strength, colour and pass step fade in over
  // fadeSeconds. False for a player outside 0-3.
  bool Set(int player, int strength, const CColor& colour, int passes, float passStep, int alphaLevel, bool outward,
           bool additive, bool masked, float fadeSeconds, bool push);
  // Pops back one setting (nothing at the base) and fades to it over fadeSeconds.
  void Pop(int player, float fadeSeconds);
  int GetDepth(int player) const;
  const Setting& GetTop(int player) const;
  const Setting& GetCurrent(int player) const;
  void ResetSettings() { Reset(); }
  // Nothing drawn for the player's views while set; kept by Reset.
  void SetOff(int player, bool off);

  // The opacity of a setting's passes: colour alpha x strength / 255 x
  // min(1, 2 x alpha level / 255).
  static float Opacity(const Setting& setting);
  // Steps one player's fade by dt ticks.
  void _UpdateFade(int player, float dt);

  // Draws the shown setting of the view's player over the view (render bin 32).
  void Apply(CDrawContext& drawContext) override;
  void Apply_NGC(const Setting& setting);
  void Prepare(CDrawContext&) override {}
  void Update(float dt) override;
  void Reset() override;

 private:
  using Player = PlayerSettingStack<Setting, kTopDepth>;

  static bool IsPlayer(int player) { return player >= 0 && player < kMaxPlayers; }
  // The shown setting takes the top's flags and counts (while it is invisible).
  static void TakeShape(Setting& current, const Setting& top);

  Player m_players[kMaxPlayers];
  static inline void* s_maskShape = nullptr;        // tiled copy of the mask image
  static inline ZQGL::TAR* s_mask = nullptr;        // over s_maskShape, clamped
};
