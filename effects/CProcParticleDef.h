/*
 * Holds one particle system's settings as private fields, written through setters and read back
 * through plain getters that do no further checking. The usual path is to fill the fields, give
 * the definition its texture asset, call Initialize, and then read it. Ranges are kept as minimum
 * and maximum pairs that setters keep in order, and a few values depend on others, such as the
 * frame count and world acceleration. New code should therefore go through the setters rather than
 * write fields directly.
 */
#pragma once
// A procedural particle definition: the parameters of a system of camera-facing (or
// axis-aligned) textured quads regenerated every frame from a seed. Every setter takes
// its whole group and applies the clamps that keep the group consistent whatever the
// order the record's fields arrive in.

#include <cstdint>

#include "core/CVector3.h"
#include "effects/CParticleDef.h"

namespace ZQGL {
// A forward declaration is enough because only a pointer is held. The destructor is defined in the
// source file, where the full type is known and delete can run properly.
class TAR;
}

// A fresh definition is not drawable: it has no texture asset and zero size. Its emit delay and
// rate also start at 0, below the 1 that their setters enforce.
class CProcParticleDef : public CParticleDef {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Signed channels let negative input reach the setters, which raise it to 0. The setters put no
  // upper limit on a channel.
  struct Color {
    int r = 0, g = 0, b = 0;
  };

  // Two smoke definitions whose record values are replaced at level load, and whose
  // quads keep the camera's axes.
  static constexpr uint32_t kThickSmokeId = 0x9A1F91FC;
  static constexpr uint32_t kThinSmokeId = 0xC3A8CB6E;

  CProcParticleDef() = default;
  ~CProcParticleDef() override;
  // Copying is barred because the texture is owned through a raw pointer; two copies would both
  // delete it.
  CProcParticleDef(const CProcParticleDef&) = delete;
  CProcParticleDef& operator=(const CProcParticleDef&) = delete;

  // Builds the texture object over the first image of the texture asset (a shape
  // file); without a texture asset nothing is built.
  bool Initialize() override;
  // A definition is drawable only with a texture asset.
  bool IsValid() const override { return m_textureAsset != nullptr; }
  // Returns the stored id itself; nothing is computed from the contents, so changing other fields
  // does not alter it.
  uint32_t Crc() const override { return m_id; }
  void SetId(uint32_t id) override { m_id = id; }
  // Gives code that holds a base pointer access to these settings without a cast.
  CProcParticleDef* AsProcDef() override { return this; }
  const CProcParticleDef* AsProcDef() const override { return this; }

  void SetPriority(int priority) { m_priority = priority; }
  void SetRandomSeed(int seed) { m_randomSeed = seed; }
  // The shape file of the texture asset and its size in bytes; null clears it.
  void SetTextureAsset(void* asset, uint32_t size);
  void SetSoundAliasId(uint32_t id) { m_soundAliasId = id; }
  void SetRenderType(int type);
  void SetBinOrder(int order);
  void SetAlphaClip(int clip) { m_alphaClip = clip < 0 ? 0 : clip; }
  void SetAlpha(int startMin, int startMax, int end);
  void SetColorStart(const Color& c);
  void SetColorStartMax(const Color& c);
  void SetColorEnd(const Color& c);
  void SetColorEndMax(const Color& c);
  void SetDisableFog(bool disable) { m_fogDisabled = disable; }
  // Zero and negative delays become 1, the shortest delay, at which a system emits every 2 ticks.
  void SetEmitDelay(int delay) { m_emitDelay = delay < 1 ? 1 : delay; }
  // Rates pair up when halved: 1 and 2 both give one particle, 3 and 4 both give two. The floor of
  // 1 guarantees at least one per emission.
  void SetEmitRate(int rate) { m_emitRate = rate < 1 ? 1 : rate; }
  void SetPartSize(int size);
  void SetPartLifetime(float lifetime, float minimumFraction);
  // Negative input becomes 0, and so means a system that never ends by itself.
  void SetSysLifetime(float lifetime) { m_sysLifetime = lifetime < 0.0f ? 0.0f : lifetime; }
  void SetLocMin(const CVector3& v);
  void SetLocMax(const CVector3& v);
  void SetAccel(const CVector3& v) { m_accel = v; }
  void SetVelMin(const CVector3& v);
  void SetVelMax(const CVector3& v);
  void SetEndScaleX(float scale) { m_endScaleX = scale < 0.0f ? 0.0f : scale; }
  // A stored 0 means "follow X" in GetEffectiveEndScaleY, so negative input follows X too. A
  // height that shrinks to nothing while the width does not needs a tiny positive value.
  void SetEndScaleY(float scale) { m_endScaleY = scale < 0.0f ? 0.0f : scale; }
  void SetSizeMin(float width, float height);
  void SetSizeMax(float width, float height);
  void SetPivotOffsetX(float x) { m_pivotOffsetX = x; }
  void SetPivotOffsetY(float y) { m_pivotOffsetY = y; }
  void SetRotOffsetMin(float radians);
  void SetRotOffsetMax(float radians);
  void SetSpinMin(float turnsPerSecond);
  void SetSpinMax(float turnsPerSecond);
  void SetSpinEndRatio(float ratio) { m_spinEndRatio = ratio; }
  void SetFadeInStop(float fraction);
  void SetFadeOutStart(float fraction);
  void SetDepthBias(float bias) { m_depthBias = bias; }
  void SetOrientEmitter(bool orient) { m_orientEmitter = orient; }
  // Wraps rather than clamps: 5 becomes 0 and 7 becomes 2.
  void SetIndexUVType(int type) { m_indexUVType = type % 5; }
  void SetHorizCount(int count);
  void SetVertCount(int count);
  void SetUVAnimRate(float framesPerTick);
  void SetAxisType(int type, const CVector3& axis);
  void SetClipFade(float nearZero, float nearFull, float farZero, float farFull);
  void SetHeightClipFade(float lowZero, float lowFull, float highZero, float highFull);
  void SetTrailLength(int length) { m_trailLength = length < 0 ? 0 : length; }
  void SetTrailSpace(float frames) { m_trailSpace = frames; }
  void SetNoise(float amplitude, float period, float growth);
  void SetAccelEndRatio(const CVector3& v) { m_accelEndRatio = v; }
  void SetVelEndRatio(const CVector3& v) { m_velEndRatio = v; }
  // While the definition is state-based, a request for false is ignored. With SetStateBased this
  // keeps the rule that state-based implies world acceleration, whichever is called first.
  void SetWorldAccel(bool world) { m_worldAccel = world || m_stateBased; }
  void SetStateBased(bool stateBased);
  void SetPreRoll(bool preRoll) { m_preRoll = preRoll; }
  // Zero cannot be stored: it becomes 0.0001, so the multiplier stays positive.
  void SetFogMultiplier(float multiplier) { m_fogMultiplier = multiplier <= 0.0f ? 0.0001f : multiplier; }
  void SetUseIrradianceLighting(int value) { m_irradianceLighting = value != 0; }

  int GetPriority() const { return m_priority; }
  int GetRandomSeed() const { return m_randomSeed; }
  const void* GetTextureAsset() const { return m_textureAsset; }
  // Null until Initialize has succeeded. The definition keeps ownership, so callers must not
  // delete it or use it after the definition is gone.
  ZQGL::TAR* GetTexture() const { return m_texture; }
  uint32_t GetSoundAliasId() const { return m_soundAliasId; }
  int GetRenderType() const { return m_renderType; }
  int GetBinOrder() const { return m_binOrder; }
  int GetAlphaClip() const { return m_alphaClip; }
  int GetStartAlphaMin() const { return m_startAlphaMin; }
  int GetStartAlphaMax() const { return m_startAlphaMax; }
  int GetEndAlpha() const { return m_endAlpha; }
  // The plain colour getters return the low end of the range and the Max ones the high end. The
  // references point at the live fields, so a later setter call shows through them.
  const Color& GetColorStart() const { return m_startColorMin; }
  const Color& GetColorStartMax() const { return m_startColorMax; }
  const Color& GetColorEnd() const { return m_endColorMin; }
  const Color& GetColorEndMax() const { return m_endColorMax; }
  bool GetDisableFog() const { return m_fogDisabled; }
  int GetEmitDelay() const { return m_emitDelay; }
  int GetEmitRate() const { return m_emitRate; }
  int GetPartSize() const { return m_partSize; }
  float GetPartLifetime() const { return m_partLifetime; }
  float GetPartLifetimeMinFraction() const { return m_partLifetimeMinFraction; }
  float GetSysLifetime() const { return m_sysLifetime; }
  const CVector3& GetLocMin() const { return m_locMin; }
  const CVector3& GetLocMax() const { return m_locMax; }
  const CVector3& GetAccel() const { return m_accel; }
  const CVector3& GetVelMin() const { return m_velMin; }
  const CVector3& GetVelMax() const { return m_velMax; }
  float GetEndScaleX() const { return m_endScaleX; }
  // End scale Y, or end scale X when it is 0.
  float GetEffectiveEndScaleY() const { return m_endScaleY == 0.0f ? m_endScaleX : m_endScaleY; }
  float GetSizeMinWidth() const { return m_sizeMinWidth; }
  float GetSizeMinHeight() const { return m_sizeMinHeight; }
  float GetSizeMaxWidth() const { return m_sizeMaxWidth; }
  float GetSizeMaxHeight() const { return m_sizeMaxHeight; }
  float GetPivotOffsetX() const { return m_pivotOffsetX; }
  float GetPivotOffsetY() const { return m_pivotOffsetY; }
  float GetRotOffsetMin() const { return m_rotOffsetMin; }
  float GetRotOffsetMax() const { return m_rotOffsetMax; }
  float GetSpinMin() const { return m_spinMin; }
  float GetSpinMax() const { return m_spinMax; }
  float GetSpinEndRatio() const { return m_spinEndRatio; }
  float FadeInStop() const { return m_fadeInStop; }
  float GetFadeOutStart() const { return m_fadeOutStart; }
  float GetDepthBias() const { return m_depthBias; }
  bool GetOrientEmitter() const { return m_orientEmitter; }
  int GetIndexUVType() const { return m_indexUVType; }
  int GetHorizCount() const { return m_horizCount; }
  int GetVertCount() const { return m_vertCount; }
  float GetUVAnimRate() const { return m_uvAnimRate; }
  int GetAxisType() const { return m_axisType; }
  const CVector3& GetAxis() const { return m_axis; }
  // The clip distances are the points where the fade reaches zero, not where it starts: near clip
  // is the zero end of the near fade, far clip the zero end of the far fade.
  float NearClip() const { return m_nearZero; }
  float GetNearFull() const { return m_nearFull; }
  float FarClip() const { return m_farZero; }
  float GetFarFull() const { return m_farFull; }
  float GetLowZero() const { return m_lowZero; }
  float GetLowFull() const { return m_lowFull; }
  float GetHighFull() const { return m_highFull; }
  float GetHighZero() const { return m_highZero; }
  int GetTrailLength() const { return m_trailLength; }
  float GetTrailSpace() const { return m_trailSpace; }
  float GetNoisePeriod() const { return m_noisePeriod; }
  float GetNoiseAmplitude() const { return m_noiseAmplitude; }
  float GetNoiseGrowth() const { return m_noiseGrowth; }
  const CVector3& GetAccelEndRatio() const { return m_accelEndRatio; }
  const CVector3& GetVelEndRatio() const { return m_velEndRatio; }
  bool GetWorldAccel() const { return m_worldAccel; }
  bool StateBased() const { return m_stateBased; }
  bool GetPreRoll() const { return m_preRoll; }
  // A float holding a whole number: columns times rows of the sheet.
  float GetFrameCount() const { return m_frameCount; }
  float GetFogMultiplier() const { return m_fogMultiplier; }
  bool GetUseIrradianceLighting() const { return m_irradianceLighting; }

 private:
  uint32_t m_id = 0;
  int m_priority = 0;
  int m_randomSeed = 0;  // 0: a fresh seed per system
  // Not owned: the destructor leaves it alone, so whoever supplied the asset remains responsible
  // for its memory.
  void* m_textureAsset = nullptr;  // a shape file of the level's assets
  uint32_t m_textureAssetSize = 0;
  int m_renderType = 0;
  // 0, 1 or 2. Written by SetBinOrder, and also by SetRenderType for in-front types.
  int m_binOrder = 0;
  int m_alphaClip = 0;
  // The setter keeps all three at 0 or above and the start minimum at or below the start maximum.
  // The end alpha is a single value, not a range.
  int m_startAlphaMin = 0, m_startAlphaMax = 0, m_endAlpha = 0;  // 0..128, 128 opaque
  Color m_endColorMin, m_endColorMax, m_startColorMin, m_startColorMax;
  bool m_fogDisabled = false;
  int m_emitDelay = 0;  // a system emits every 2 x delay ticks
  // Integer division: rate 5 gives 3 particles, and with a delay of 15 they come every 30 ticks.
  int m_emitRate = 0;   // (rate + 1) / 2 particles an emission
  uint32_t m_soundAliasId = 0;
  int m_partSize = 0;
  float m_partLifetime = 0.0f;  // seconds
  // Above 0 and at most 1 once set.
  float m_partLifetimeMinFraction = 1.0f;
  float m_sysLifetime = 0.0f;  // seconds; 0 never ends by itself
  // Each minimum component stays at or below its maximum, as with the velocity, size, rotation and
  // spin pairs below.
  CVector3 m_locMax{0.0f, 0.0f, 0.0f}, m_locMin{0.0f, 0.0f, 0.0f};
  CVector3 m_accel{0.0f, 0.0f, 0.0f};
  CVector3 m_velMax{0.0f, 0.0f, 0.0f}, m_velMin{0.0f, 0.0f, 0.0f};
  float m_endScaleX = 0.0f;
  float m_sizeMaxHeight = 0.0f, m_sizeMaxWidth = 0.0f, m_sizeMinWidth = 0.0f, m_sizeMinHeight = 0.0f;
  float m_pivotOffsetX = 0.0f, m_pivotOffsetY = 0.0f;  // in quad widths and heights
  float m_rotOffsetMin = 0.0f, m_rotOffsetMax = 0.0f;  // radians
  float m_spinMin = 0.0f, m_spinMax = 0.0f;            // turns a second
  // Stored unclamped, like the acceleration and velocity end ratios, so negative values and values
  // above 1 are kept.
  float m_spinEndRatio = 1.0f;
  // The stop never exceeds the start. Equal values leave no stretch between the two fades.
  float m_fadeInStop = 0.0f, m_fadeOutStart = 0.0f;  // fractions of the life
  float m_depthBias = 0.0f;
  float m_endScaleY = 0.0f;
  bool m_orientEmitter = false;
  int m_indexUVType = 0;
  int m_horizCount = 1, m_vertCount = 1;
  float m_uvAnimRate = 0.000001f;  // frames a tick
  int m_axisType = 0;
  CVector3 m_axis{0.0f, 0.0f, 0.0f};
  // Near fade rises from zero to full with distance, and far fade falls from full to zero. These
  // defaults match what SetClipFade stores for four zeros.
  float m_nearZero = 0.0f, m_nearFull = 0.0000001f, m_farZero = 0.0f, m_farFull = 0.0f;
  // Heights run low zero, low full, high full, high zero. The defaults put full strength between
  // -1e12 and 1e12, so ordinary heights are not faded.
  float m_lowZero = -1.00001e12f, m_lowFull = -1e12f, m_highFull = 1e12f, m_highZero = 1.00001e12f;
  int m_trailLength = 0;
  // A spacing of 2 is 1/30 s.
  float m_trailSpace = 1.0f;  // frames of 1/60 s
  float m_noisePeriod = 4.0f;
  float m_noiseAmplitude = 0.0f;
  float m_noiseGrowth = 0.0f;
  // These start at 1 rather than 0, as the other ratios do, so an unset ratio is not a ratio of
  // zero.
  CVector3 m_accelEndRatio{1.0f, 1.0f, 1.0f};
  CVector3 m_velEndRatio{1.0f, 1.0f, 1.0f};
  bool m_worldAccel = false;
  bool m_stateBased = false;
  bool m_preRoll = false;
  // Cached product of the two sheet counts; 1 matches their defaults of 1 and 1. Any new code that
  // changes a count must refresh it.
  float m_frameCount = 1.0f;
  float m_fogMultiplier = 1.0f;
  bool m_irradianceLighting = false;
  // Built at most once by Initialize and deleted by the destructor. Null is fine there, since
  // deleting a null pointer does nothing.
  ZQGL::TAR* m_texture = nullptr;  // owned
};
