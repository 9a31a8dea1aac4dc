#pragma once
// The full-screen fader. Fades are not drawn, and a fade that draws nothing takes no
// time as the game flow waits on it: IsFading is false. The fader still keeps the
// colour a fade in or out would cover the screen with, stepped by Update: a fade out
// goes from clear to its colour over its time and stays there, a fade in from its
// colour to clear.

#include "render/CColor.h"

class CFader {
 public:
  static constexpr CColor BLACK{0, 0, 0, 255};
  static constexpr CColor WHITE{255, 255, 255, 255};
  static constexpr CColor GREY{128, 128, 128, 255};
  static constexpr CColor CLEAR{0, 0, 0, 0};

  static void InitClass();
  // Fade from (in) or to (out) a colour over `time` ticks.
  static void FadeIn(const CColor& color, float time, bool flag, int index, int mode);
  static void FadeOut(const CColor& color, float time, bool flag, int index, int mode);
  // A fade from one colour to another over `time` ticks.
  static void CrossFade(const CColor& from, const CColor& to, float time, bool flag, int index, int mode);
  // A colour flash (two flash times in ticks) over the full screen or over one
  // player's view.
  static void Flash(const CColor& color, float time1, float time2, bool fullScreen, int index, int mode);
  static void SetFadeDelay(float time, int index);
  static void Update(float dt);
  static bool IsFading();
  // Covers the whole screen with a colour.
  static void DrawFullScreen(const CColor& color);
  static void Reset();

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
  // The colour the last fade covers the screen with now (its alpha the cover's
  // strength); clear after Reset.
  static CColor GetCover();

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
