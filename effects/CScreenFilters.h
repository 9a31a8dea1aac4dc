#pragma once
// The small post filters: film grain, the end-of-level, sniper-scope and
// black-and-white filters. The last three reset the frame buffer's alpha to opaque
// early in each view's render bins (bin 27); the black-and-white filter also runs the
// timed transition to grey and back that a scripted sequence starts, and draws the
// view grey by its level. Main thread only.

#include <cstdint>

#include "effects/CFilter.h"

namespace ZQGL {
class TAR;
}

class CGrain : public CFilter {
 public:
  // The overlay's texture coordinates over one view.
  struct TexCoords {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  };

  constexpr CGrain() = default;
  // Builds the grain texture from the first image of the shape file that the record
  // shared by all levels names (once; a missing or unsound file leaves the grain
  // undrawn) and reads the level's intensity and size.
  static void Init();
  // Frees the texture, so that the next Init builds it again and rereads the level.
  static void Shutdown();
  static CGrain* GetSingleton();

  // The grain over a view of w x h pixels from three random numbers (0 to 32767): a
  // shift by (r1, r2) / 32768 and one of four mirrorings picked by r3; the image of
  // `textureSize` texels repeats (w / textureSize) / grainSize times across.
  static TexCoords ComputeTexCoords(float w, float h, float textureSize, int32_t grainSize, int r1, int r2, int r3);

  // Adds the grain over the view (render bin 36) at the coordinates Prepare chose.
  void Apply(CDrawContext& drawContext) override;
  // Picks the view's random shift and mirroring (three numbers from the standard
  // library's rand); with intensity 0 or less, nothing and no random numbers.
  void Prepare(CDrawContext& drawContext) override;
  void Update(float) override {}
  void Reset() override {}
  const TexCoords& GetTexCoords() const { return m_coords; }
  static bool HasTexture() { return s_m_grainTex != nullptr; }

  // Checkpoints: intensity, size, then the four coordinates.
  void SaveState();
  void RestoreState();

  static inline int32_t s_m_grainIntensity = 2;  // overlay alpha; 0 or less: no grain
  static inline int32_t s_m_grainSize = 2;       // screen pixels per grain texel
  static inline float s_m_grainTexSize = 0.0f;   // width of the grain image in texels

 private:
  void SerializeState();

  static inline void* s_m_grainShape = nullptr;         // tiled copy of the grain image
  static inline ZQGL::TAR* s_m_grainTex = nullptr;      // over s_m_grainShape, repeating
  TexCoords m_coords;
};

class CEndOfLevelFilter : public CFilter {
 public:
  constexpr CEndOfLevelFilter() = default;
  static void Init() {}
  static void Shutdown() {}
  static CEndOfLevelFilter* GetSingleton();
  // Clears the view's alpha buffer to 255 (run from render bin 27).
  static void ClearAlphaBuffer(CDrawContext* drawContext, uint32_t* arguments);

  void Apply(CDrawContext&) override {}
  // Queues the alpha clear in bin 27 of the view while the end-of-level blur is under
  // way; the view gets one clear however many filters ask for it.
  void Prepare(CDrawContext& drawContext) override;
  void Update(float) override {}
  void Reset() override {}

  // How far the end-of-level blur has gone: 0 none (each level starts so), 1 while the
  // level's end runs.
  static inline float m_BlurLevel = 0.0f;
};

class CSniperScopeFilter : public CEndOfLevelFilter {
 public:
  constexpr CSniperScopeFilter() = default;
  static void Init() {}
  static void Shutdown() { TurnOff(); }
  static CSniperScopeFilter* GetSingleton();
  // The scope mask of the view about to be drawn and its viewport index; the draw pass
  // turns it on for a view whose player looks through a scoped weapon.
  static void TurnOn(const void* maskTexture, int viewportId);
  static void TurnOff();
  static bool IsOn() { return m_pMaskTar != nullptr; }

  // Queues the alpha clear only while a mask is set.
  void Prepare(CDrawContext& drawContext) override;

  static inline const void* m_pMaskTar = nullptr;
  static inline int32_t m_viewPortID = 0;
};

class CBlackAndWhiteFilter : public CFilter {
 public:
  static constexpr int32_t kGrey = 128;  // the level of a fully grey picture

  constexpr CBlackAndWhiteFilter() = default;
  static void Init() {}
  static void Shutdown();
  static CBlackAndWhiteFilter* GetSingleton();

  // Starts a transition to grey (toGrey) or back to colour over `seconds`.
  void Setup(bool toGrey, float seconds);
  int32_t GetLevel() const { return m_level; }

  // Draws the view towards grey by the level (render bin 36, after the hands).
  void Apply(CDrawContext& drawContext) override;
  // Queues the alpha clear in bin 27 of every view while a transition runs or the
  // picture is grey.
  void Prepare(CDrawContext& drawContext) override;
  // Steps the transition by dt ticks.
  void Update(float dt) override;
  void Reset() override {}

  static inline bool m_bActive = false;

 private:
  float m_transitionTime = 0.0f;  // seconds
  bool m_toGrey = true;
  float m_timeLeft = -1.0f;  // seconds; below 0 keeps Update idle
  int32_t m_level = 0;       // 0 colour to 128 grey
};
