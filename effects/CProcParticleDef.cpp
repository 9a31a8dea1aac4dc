/*
 * Stores particle parameters after forcing them into a consistent state, so readers of a
 * definition need not check them again. Range setters write their own end exactly and drag the
 * other end along if the two would cross, which lets minimum and maximum arrive in either order.
 * Fade setters also keep their pairs ordered or apart, and the sheet setters refresh a cached
 * frame count. The texture is separate: SetTextureAsset records the shape file, then Initialize
 * builds the texture object from it once.
 */
#include "effects/CProcParticleDef.h"

#include <algorithm>
#include <cmath>

#include "core/AllocInfo.h"
#include "core/MathFun.h"
#include "effects/ParticleRenderType.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"

namespace {

// A full value that sits on or below its zero value moves just past it, so the fade
// span is never empty.
float JustPast(float value, float whenZero) { return value == 0.0f ? whenZero : value * 1.00000095f; }

}  // namespace

// Compares ids as signed numbers, so an id with its top bit set, such as 0x9A1F91FC, sorts before
// 1. A search over definitions sorted this way must use the same order. Comparing rather than
// subtracting avoids integer overflow.
int CompareDefs(const CParticleDef& a, const CParticleDef& b) {
  const auto left = static_cast<int32_t>(a.GetId()), right = static_cast<int32_t>(b.GetId());
  return left < right ? -1 : (left > right ? 1 : 0);
}

// Frees only the texture object; the shape file it was built from is left alone.
CProcParticleDef::~CProcParticleDef() { delete m_texture; }

bool CProcParticleDef::Initialize() {
  // Reports whether a texture exists. A repeated call returns true without building another, and a
  // definition with neither asset nor texture returns false.
  if (m_textureAsset == nullptr || m_texture != nullptr) return m_texture != nullptr;
  const void* image = SHAPE_fileshape(m_textureAsset, 0);
  if (image == nullptr) return false;
  AllocInfo label("ParticleDefInit");
  m_texture = new ZQGL::TAR(image);
  return m_texture != nullptr;
}

// Call before Initialize: a texture that already exists is not rebuilt for a new asset.
void CProcParticleDef::SetTextureAsset(void* asset, uint32_t size) {
  m_textureAsset = asset;
  m_textureAssetSize = asset != nullptr ? size : 0;
}

void CProcParticleDef::SetRenderType(int type) {
  namespace Type = ParticleRenderType;
  // Out-of-range types go to the opposite end: below 0 becomes opaque, above kOpaque becomes
  // additive.
  if (type < 0) type = Type::kOpaque;
  if (type > Type::kOpaque) type = Type::kAdditive;
  // An in-front type is stored as its ordinary counterpart plus bin order 1. Other types leave the
  // bin order alone, and a later SetBinOrder replaces the 1.
  if (type >= Type::kFirstInFront && type <= Type::kLastInFront) {
    type -= Type::kFirstInFront;
    m_binOrder = 1;
  }
  m_renderType = type;
}

void CProcParticleDef::SetBinOrder(int order) {
  // Wraps to the far end rather than taking a remainder: -1 and -7 both give 2, while 3 and 9 both
  // give 0.
  if (order < 0) order = 2;
  if (order > 2) order = 0;
  m_binOrder = order;
}

void CProcParticleDef::SetAlpha(int startMin, int startMax, int end) {
  m_startAlphaMin = std::max(startMin, 0);
  // Measured against the minimum already clamped above. Inputs 90, 40, -5 are stored as 90, 90, 0.
  // There is no upper limit here.
  m_startAlphaMax = std::max(std::max(startMax, 0), m_startAlphaMin);
  m_endAlpha = std::max(end, 0);
}

namespace {

CProcParticleDef::Color NotNegative(const CProcParticleDef::Color& c) {
  return {std::max(c.r, 0), std::max(c.g, 0), std::max(c.b, 0)};
}

// Sets the minimum of a colour range, raising the maximum where it is smaller.
void SetMinimumColor(CProcParticleDef::Color& minimum, CProcParticleDef::Color& maximum,
                     const CProcParticleDef::Color& value) {
  minimum = NotNegative(value);
  // Each channel is handled alone: a minimum of 200, 0, 0 against a maximum of 100, 50, 0 gives a
  // maximum of 200, 50, 0.
  maximum = {std::max(maximum.r, minimum.r), std::max(maximum.g, minimum.g), std::max(maximum.b, minimum.b)};
}

// Sets the maximum of a colour range, lowering the minimum where it is larger.
void SetMaximumColor(CProcParticleDef::Color& minimum, CProcParticleDef::Color& maximum,
                     const CProcParticleDef::Color& value) {
  maximum = NotNegative(value);
  minimum = {std::min(maximum.r, minimum.r), std::min(maximum.g, minimum.g), std::min(maximum.b, minimum.b)};
}

void SetMinimumVector(CVector3& minimum, CVector3& maximum, const CVector3& value) {
  minimum = value;
  // Components move independently, so raising x past its maximum leaves the y and z ranges alone.
  for (int i = 0; i < 3; ++i) maximum[i] = std::max(maximum[i], minimum[i]);
}

void SetMaximumVector(CVector3& minimum, CVector3& maximum, const CVector3& value) {
  maximum = value;
  for (int i = 0; i < 3; ++i) minimum[i] = std::min(maximum[i], minimum[i]);
}

// For a valid pair the order of the two calls does not matter: -5 and -3 end up as -5 and -3
// either way. If they cross, the later call wins: minimum 10, then maximum 6, leaves both at 6.
void SetMinimum(float& minimum, float& maximum, float value) {
  minimum = value;
  maximum = std::max(maximum, minimum);
}

void SetMaximum(float& minimum, float& maximum, float value) {
  maximum = value;
  minimum = std::min(maximum, minimum);
}

}  // namespace

// On a fresh definition this call alone gives a fixed colour, because the zero maximum is raised
// to the same value.
void CProcParticleDef::SetColorStart(const Color& c) { SetMinimumColor(m_startColorMin, m_startColorMax, c); }
void CProcParticleDef::SetColorStartMax(const Color& c) { SetMaximumColor(m_startColorMin, m_startColorMax, c); }
void CProcParticleDef::SetColorEnd(const Color& c) { SetMinimumColor(m_endColorMin, m_endColorMax, c); }
void CProcParticleDef::SetColorEndMax(const Color& c) { SetMaximumColor(m_endColorMin, m_endColorMax, c); }

void CProcParticleDef::SetPartSize(int size) { m_partSize = std::clamp(size, 0, 3); }

void CProcParticleDef::SetPartLifetime(float lifetime, float minimumFraction) {
  // The stored lifetime is always above zero. Only zero and negative input is replaced; a tiny
  // positive lifetime stays as given.
  m_partLifetime = lifetime <= 0.0f ? 0.0001f : lifetime;
  // Keeps the fraction above 0 and at most 1: 0 becomes 0.00001 and 1.5 becomes 1.
  m_partLifetimeMinFraction = minimumFraction <= 0.0f ? 0.00001f : std::min(minimumFraction, 1.0f);
}

void CProcParticleDef::SetLocMin(const CVector3& v) { SetMinimumVector(m_locMin, m_locMax, v); }
void CProcParticleDef::SetLocMax(const CVector3& v) { SetMaximumVector(m_locMin, m_locMax, v); }
void CProcParticleDef::SetVelMin(const CVector3& v) { SetMinimumVector(m_velMin, m_velMax, v); }
void CProcParticleDef::SetVelMax(const CVector3& v) { SetMaximumVector(m_velMin, m_velMax, v); }

void CProcParticleDef::SetSizeMin(float width, float height) {
  SetMinimum(m_sizeMinWidth, m_sizeMaxWidth, width);
  SetMinimum(m_sizeMinHeight, m_sizeMaxHeight, height);
}

void CProcParticleDef::SetSizeMax(float width, float height) {
  SetMaximum(m_sizeMinWidth, m_sizeMaxWidth, width);
  SetMaximum(m_sizeMinHeight, m_sizeMaxHeight, height);
}

void CProcParticleDef::SetRotOffsetMin(float radians) {
  // Angles are clamped, not wrapped: 4 radians is stored as pi, not as the equivalent negative
  // angle.
  SetMinimum(m_rotOffsetMin, m_rotOffsetMax, std::clamp(radians, -kestrel::core::kPi, kestrel::core::kPi));
}
void CProcParticleDef::SetRotOffsetMax(float radians) {
  SetMaximum(m_rotOffsetMin, m_rotOffsetMax, std::clamp(radians, -kestrel::core::kPi, kestrel::core::kPi));
}
void CProcParticleDef::SetSpinMin(float turnsPerSecond) { SetMinimum(m_spinMin, m_spinMax, turnsPerSecond); }
void CProcParticleDef::SetSpinMax(float turnsPerSecond) { SetMaximum(m_spinMin, m_spinMax, turnsPerSecond); }

void CProcParticleDef::SetFadeInStop(float fraction) {
  m_fadeInStop = std::clamp(fraction, 0.0f, 1.0f);
  // Keeps fade-in from ending after fade-out starts. From the defaults of 0 and 0, a stop of 0.2
  // moves the start to 0.2 as well; a later start of 0.8 then leaves the stop alone.
  if (m_fadeOutStart < m_fadeInStop) m_fadeOutStart = m_fadeInStop;
}

void CProcParticleDef::SetFadeOutStart(float fraction) {
  m_fadeOutStart = std::clamp(fraction, 0.0f, 1.0f);
  if (m_fadeInStop > m_fadeOutStart) m_fadeInStop = m_fadeOutStart;
}

void CProcParticleDef::SetHorizCount(int count) {
  m_horizCount = std::clamp(count, 1, 255);
  // The product is refreshed by both count setters, so they can come in either order; 4 across and
  // 8 down give 32. The largest, 255 x 255 = 65025, is exact in a float.
  m_frameCount = static_cast<float>(m_horizCount * m_vertCount);
}

void CProcParticleDef::SetVertCount(int count) {
  m_vertCount = std::clamp(count, 1, 255);
  m_frameCount = static_cast<float>(m_horizCount * m_vertCount);
}

void CProcParticleDef::SetUVAnimRate(float framesPerTick) {
  // Zero and negative rates become the smallest positive rate, which is also the field's default.
  m_uvAnimRate = std::clamp(framesPerTick, 0.000001f, 3000.0f);
}

void CProcParticleDef::SetAxisType(int type, const CVector3& axis) {
  m_axisType = std::clamp(type, 0, 2);
  m_axis = axis;
  // Tests the clamped type, so a type of 5 is treated as 2 here. The other types may keep a zero
  // axis, and no axis is normalised.
  if (m_axisType == 2 && axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) m_axis = CVector3(0.0f, 0.0f, 1.0f);
}

void CProcParticleDef::SetClipFade(float nearZero, float nearFull, float farZero, float farFull) {
  m_nearZero = std::max(nearZero, 0.0f);
  // Distances are clamped to zero or more first, so the nudge goes outward: 100 and 100 become 100
  // and about 100.0001. Four zeros give the field defaults, with both far distances at 0.
  m_nearFull = nearFull > m_nearZero ? nearFull : JustPast(m_nearZero, 0.0000001f);
  m_farFull = std::max(farFull, 0.0f);
  m_farZero = farZero > m_farFull ? farZero : JustPast(m_farFull, 0.0f);
}

void CProcParticleDef::SetHeightClipFade(float lowZero, float lowFull, float highZero, float highFull) {
  // Heights may be negative, so unlike the distances in SetClipFade they are not clamped at 0.
  m_lowZero = lowZero;
  m_lowFull = lowFull > lowZero ? lowFull : JustPast(lowZero, 0.0000001f);
  m_highFull = highFull;
  m_highZero = highZero > highFull ? highZero : JustPast(highFull, 0.0000001f);
}

void CProcParticleDef::SetNoise(float amplitude, float period, float growth) {
  m_noiseAmplitude = amplitude;
  // Every period up to 0.01, including negative ones, becomes 0.01; amplitude and growth are
  // stored as given.
  m_noisePeriod = period <= 0.01f ? 0.01f : period;
  m_noiseGrowth = growth;
}

void CProcParticleDef::SetStateBased(bool stateBased) {
  m_stateBased = stateBased;
  // State-based motion forces world acceleration on. Switching it off again leaves world
  // acceleration as it is.
  if (stateBased) m_worldAccel = true;
}
