#pragma once
// The loading screen: drawn every frame while a level loads, and the fades of the
// reminder pictures at a cold start. One instance, g_StaticScreen. Main thread.
//
// The fading picture is drawn over the whole screen by UpdateTextureFade. While a level
// loads, the screen shows the level's four loading pictures (each a quarter of the
// screen, from the level folder's "loading.viv"; a level without them shows none),
// the progress bar ("data\loading\loadbar.gsh") and the crash meter beside it
// ("data\loading\crashmtr.gsh", a 4 x 4 grid of frames of which 12 play in turn, one
// a drawn frame). Positions are on a 640 x 480 reference screen scaled to the screen.
// The loading text is not drawn.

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
  // The picture over the screen quarter of `position` (1 top right, 2 top left, 3
  // bottom left, 4 bottom right; 0 the whole screen).
  void DrawLoadingScreen(CSprite* sprite, unsigned position);

  // The bar's extent on the reference screen at that fraction: from x0 to x1.
  static void LoadBarExtent(float fraction, float& x0, float& x1);
  static constexpr float kBarX = 69.0f;
  static constexpr float kBarY = 358.0f;
  static constexpr float kBarWidth = 437.0f;
  static constexpr float kBarHeight = 7.0f;
  static constexpr float kMeterX = 507.0f;
  static constexpr float kMeterY = 344.0f;
  static constexpr float kMeterSize = 32.0f;
  static constexpr int kMeterFrames = 12;
  int GetCrashMeterFrame() const { return m_crashFrame; }
  const char* GetImagePrefix() const { return m_prefix; }
  // Loading pictures in use (0 to 4); whether the bar and meter files were read.
  int GetLoadingImageCount() const;
  bool HasLoadBar() const { return m_loadBar != nullptr; }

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
  // The sprite's texture rectangle u0,v0 - u1,v1 over the reference-screen rectangle.
  static void DrawOnReference(CSprite* sprite, float x, float y, float w, float h, float u0, float v0, float u1,
                              float v1);
  void ReleaseLoadingImages();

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
  CSprite* m_loadBar = nullptr;
  CSprite* m_crashMeter = nullptr;
  CSprite* m_images[4] = {};
  char m_prefix[64] = {};
  int16_t m_crashFrame = 0;
};

extern constinit CStaticScreen g_StaticScreen;
