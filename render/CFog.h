#pragma once
// Distance fog of the 3D views. There is one fog object per split-screen view
// (g_fog[0] to g_fog[3]); each keeps a colour, start and end distances (world units)
// and a ramp (the fog's opacity at the start and at the end distance, 0 to 1), and
// can move to new values over a timed transition. UpdateSettings, run for a view
// just before its scene is drawn, pushes the object's values into the render
// context's fog and into two variables that render methods read by name:
//   "CFog::fogParams"  four big-endian floats: -1 / (end - start), -start /
//                      (end - start), the texture row of the view's fog object, and
//                      1 while fog is enabled (0 while disabled);
//   "CFog::fogTexture" the texture object of an 8x8 32-bit ramp texture: row k
//                      belongs to g_fog[k] and holds, left to right, the fog opacity
//                      in alpha rising from the ramp start to the ramp end, and the
//                      fog colour halved in red, green and blue. Rows 4-7 keep their
//                      start-up fill.
// Main thread only.

#include <cstdint>

#include "core/BigEndian.h"
#include "game/ICheckpointable.h"
#include "render/CColor.h"

namespace ZQGL {
class TAR;
}

class CFog {
 public:
  enum EFogMode : int32_t {
    FOG_MODE_OFF = 0,
    FOG_MODE_LINEAR = 1,
    FOG_MODE_EXPONENTIAL = 2,
    FOG_MODE_EXPONENTIAL_SQUARED = 3,
  };

  static constexpr int kFogCount = 4;
  static constexpr int kTextureSize = 8;  // texels a side

  // The ramp image and its texture object.
  struct TextureBuffer {
    void* shape = nullptr;
    ZQGL::TAR* texture = nullptr;
  };

  // Start-up, once: builds and publishes the ramp texture and the parameters, gives
  // each element of g_fog its index and texture row, and enters the four objects in
  // the checkpoints.
  static void InitClass();
  // The render context's fog on or off, and fogParams[3] 1 or 0.
  static void Enable();
  static void Disable();
  // The stable id of the fog's checkpoint restore handler.
  static uint32_t RestoreHandlerId();

  // Each of these stores the value and sets it on the render context at once.
  void SetMode(EFogMode mode);
  void SetStart(float distance);
  void SetEnd(float distance);
  void SetColor(const CColor& color);
  // The level's ramp, as fractions (0 to 1); it reaches the texture at the next
  // UpdateSettings.
  void SetRamp(float start, float end);
  // Moves to these values over `seconds`, starting at the next UpdateSettings and
  // from the values current then; the ramp is given in percent. A time of 0.001 s or
  // less starts nothing.
  void StartTransition(const CColor& colour, float start, float end, float rampStartPercent, float rampEndPercent,
                       float seconds);
  // Per view per frame, dt in frame ticks (1/59.94 s): steps a running transition and
  // pushes the values to the render context, the texture row and fogParams.
  void UpdateSettings(float dt);

  // Checkpoints: a Command (the fog's handler, the object's index), then 17 floats.
  void SaveState();
  void RestoreState(const ICheckpointable::Command& command);

  // Whether either ramp byte or the red, green or blue byte differs from what was
  // last written into the texture; alpha is not compared.
  bool IsLastTextureSettingsNeedUpdate(unsigned char rampStart, unsigned char rampEnd, CColor& colour);
  // Rewrites texture row `row` from the ramp bytes and the colour.
  void ComputeTexture(int row, unsigned char rampStart, unsigned char rampEnd, CColor& colour);

  // The colour as it reaches the render context: each channel truncated to a byte.
  CColor GetColor() const;
  float GetStart() const { return m_start; }
  float GetEnd() const { return m_end; }
  EFogMode GetMode() const { return m_mode; }
  float GetRampStart() const { return m_rampStart; }
  float GetRampEnd() const { return m_rampEnd; }
  float GetTransitionTimeLeft() const { return m_transitionTimeLeft; }
  uint8_t GetIndex() const { return m_index; }
  float GetTextureRow() const { return m_textureRow; }

  static kestrel::be_f32 s_FogParams[4];
  static TextureBuffer s_FogTexture;

 private:
  // Steps a running transition by `seconds`.
  void StepTransition(float seconds);
  // Serializes the 17 checkpointed floats in their stream order.
  void SerializeState();
  // Enters the four objects in the checkpoint manager's list (once) and registers
  // the restore handler that finds them by index.
  static void RegisterCheckpoints();

  float m_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // red, green, blue, alpha: 0-255
  EFogMode m_mode = FOG_MODE_OFF;
  float m_start = 0.0f;
  float m_end = 0.0f;
  float m_rampStart = 0.0f;
  float m_rampEnd = 1.0f;
  float m_transitionTimeLeft = 0.0f;  // seconds
  float m_targetColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_targetStart = 0.0f;
  float m_targetEnd = 0.0f;
  float m_targetRampStart = 0.0f;
  float m_targetRampEnd = 0.0f;
  uint8_t m_index = 0;       // position in g_fog
  float m_textureRow = 0.0f;  // index / 8: the t coordinate of this object's texture row
  CColor m_lastTextureColour{0, 0, 0, 255};
  uint8_t m_lastRampStart = 0;
  uint8_t m_lastRampEnd = 255;
  // False until this object's row has been written since the texture was filled at
  // start-up: the start-up fill matches no settings, so the first update writes it.
  bool m_textureRowWritten = false;
};

// One fog object per split-screen view; g_fog[0] is the first (single-player) view.
extern CFog g_fog[CFog::kFogCount];
