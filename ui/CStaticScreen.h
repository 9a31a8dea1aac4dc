#pragma once
// The loading screen: drawn every frame while a level loads, and the fades of the
// reminder pictures at a cold start. One instance, g_StaticScreen. Main thread.
//
// The fading picture is drawn over the whole screen by UpdateTextureFade. The
// loading pictures, bar and text are not drawn: the screen keeps their state (mode
// value, loading text, whether loading runs) truthfully and those draws leave the
// frame as it was.

#include <cstdint>

class CScreen;
class CSprite;

class CStaticScreen {
 public:
  static constexpr uint32_t kDefaultLoadingText = 0x98DD0128u;
  // A fade-out time meaning: hold once faded in.
  static constexpr float kHold = 3.402823466e+38f;

  constexpr CStaticScreen() = default;

  void Init(CScreen* screen);
  void StartLoading();
  void StopLoading();
  bool IsLoading() const { return m_loadingStarted; }
  void InitDrawScreensRVL();
  void DrawScreensRVL();
  void CleanupDrawScreensRVL();
  // fraction 0 to 1 (the caller clamps it).
  void DrawLoadingProgress(float fraction);
  void DrawLoadingText();

  // Picture fades, times in frames.
  void FadeTextureIn(CSprite* sprite, float time);
  void FadeTextureOut(CSprite* sprite, float time);
  void UpdateTextureFade(float dt);
  void SetUpdateTextureFadeWS(bool wide) { m_wideFade = wide; }
  bool GetUpdateTextureFadeWS() const { return m_wideFade; }
  // Frames since the fade began, as far as it has run.
  float GetFadeElapsed() const { return m_fade.elapsed; }
  CSprite* GetFadeSprite() const { return m_fade.sprite; }

  // The mode value the front end sets (2: the title screen, where idling starts the
  // demo); the game loop clears it before each level.
  int32_t GetMode() const { return m_mode; }
  void SetMode(int32_t mode) { m_mode = mode; }
  uint32_t GetLoadingTextId() const { return m_loadingTextId; }
  void SetLoadingTextId(uint32_t id) { m_loadingTextId = id; }

 private:
  void DrawFadePicture(uint8_t alpha);

  struct Fade {
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float elapsed = 0.0f;
    CSprite* sprite = nullptr;  // null: no fade
  };

  uint32_t m_loadingTextId = 0;
  bool m_loadingStarted = false;
  CScreen* m_screen = nullptr;
  bool m_hasFade = false;  // the fade record exists once Init ran
  Fade m_fade;
  bool m_wideFade = false;
  int32_t m_mode = 0;
};

extern constinit CStaticScreen g_StaticScreen;
