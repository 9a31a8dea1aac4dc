#pragma once
// The one screen fader: translucent quads drawn over the 3D views. Five slots: slot 0
// covers the whole screen, slots 1 to 4 the views of players 0 to 3 in split screen.
// Each slot plays one effect at a time: a fade out to a colour (which then stays), a
// fade in from a colour, a flash (up then down, drawn additively) or a cross-fade
// from one colour to another (which then stays). A running fade of mode 1 is not
// replaced by a fade of another mode. Update steps and draws the slots once per frame
// after the 3D scene; all slots are saved in checkpoints (without their delays).
//
// Times are in frame ticks (59.94 a second); colours are 0 to 255 per channel.
// Every operation does nothing before InitClass. Main thread only.

#include <cstdint>

#include "render/CColor.h"

class CViewport;

class CFader {
 public:
  static constexpr CColor BLACK{0, 0, 0, 255};
  static constexpr CColor WHITE{255, 255, 255, 255};
  static constexpr CColor GREY{128, 128, 128, 255};
  static constexpr CColor CLEAR{0, 0, 0, 0};

  static constexpr int kSlotCount = 5;
  // The fall time of a fade out: it never falls back.
  static constexpr float kNever = 3.40282347e+38f;

  // 0 yields to a running fade of mode 1; 1 always replaces what runs.
  enum EMode : int32_t { kModeNormal = 0, kModeLocked = 1 };

  // One slot's effect.
  struct SFaderData {
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};       // the fade's colour, or a cross-fade's end colour
    float startColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // a cross-fade's first colour
    float riseTime = 0.0f;                            // from nothing to the full colour
    float fallTime = 0.0f;                            // back to nothing (a cross-fade's time); kNever holds
    float elapsed = 0.0f;                             // since the effect started
    bool crossFade = false;
    float delay = 0.0f;       // before the effect starts (the full-screen slot only)
    float delayTimer = 0.0f;  // of the delay, already waited
    int32_t mode = kModeNormal;
  };

  static void InitClass();
  // Every field of every slot back to 0.
  static void Reset();
  // The slot is 0 when fullScreen, else player + 1 (players 0 to 3).
  static void FadeIn(const CColor& color, float time, bool fullScreen, int player, int mode);
  static void FadeOut(const CColor& color, float time, bool fullScreen, int player, int mode);
  // Rises over riseTime, falls over fallTime; drawn additively.
  static void Flash(const CColor& color, float riseTime, float fallTime, bool fullScreen, int player, int mode);
  static void CrossFade(const CColor& from, const CColor& to, float time, bool fullScreen, int player, int mode);
  // The slot's delay (slots 0 to 4); the time already waited is kept.
  static void SetFadeDelay(float delay, int slot);
  // Whether the full-screen slot still changes (a holding fade out does not).
  static bool IsFading();
  // The full-screen slot, for the pause menu to put back with SetFullscreenState;
  // null before InitClass.
  static const SFaderData* GetFullscreenState();
  // Copies the record into all five slots.
  static void SetFullscreenState(const SFaderData& state);
  // Steps the slots by dt and draws them: the player slots over the players' views in
  // a multiplayer game, else the full-screen slot over the whole screen.
  static void Update(float dt);
  // Draws one quad of the colour over the whole screen (between held cinematic bars)
  // at once; slots are untouched.
  static void DrawFullScreen(const CColor& color);

  // The colour a slot shows now (0 to 255 a channel), without stepping it; the
  // full-screen slot shows its full colour while its delay runs.
  static void GetSlotColour(int slot, float out[4]);
  // The full-screen slot's colour now as bytes.
  static CColor GetCover();
  // The RGBA word a colour is drawn with: red, green and blue doubled, every channel
  // at most 255, red in the highest byte.
  static uint32_t PackDrawnColour(const float colour[4]);

  // The game flow's split-screen views: the view of a local player (0 to 3), or null.
  using PlayerViewportFunction = const CViewport* (*)(int player);
  static void SetPlayerViewportFunction(PlayerViewportFunction function);
  // The game flow's cinematic bars that a full-screen fade leaves uncovered: the
  // height of each (screen units) while the first player's letterbox is held open by
  // a sequence outside a multiplayer map, else 0. Without a function, 0.
  using LetterboxCurtainFunction = float (*)();
  static void SetLetterboxCurtainFunction(LetterboxCurtainFunction function);

  // The fades in and out asked for since start-up, and the last one's arguments.
  struct FadeRequest {
    bool fadeIn = false;
    CColor color;
    float time = 0.0f;
    bool flag = false;
    int index = 0;
    int mode = 0;
  };
  static int GetNumFades();
  static const FadeRequest& GetLastFade();
  // The cross-fades asked for since start-up, and the last one's arguments.
  struct CrossFadeRequest {
    CColor from;
    CColor to;
    float time = 0.0f;
    bool flag = false;
    int index = 0;
    int mode = 0;
  };
  static int GetNumCrossFades();
  static const CrossFadeRequest& GetLastCrossFade();
  // The flashes asked for since start-up, and the last one's arguments.
  struct FlashRequest {
    CColor color;
    float times[2] = {0.0f, 0.0f};
    bool fullScreen = false;
    int index = 0;
    int mode = 0;
  };
  static int GetNumFlashes();
  static const FlashRequest& GetLastFlash();
};
