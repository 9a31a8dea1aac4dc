// The drawing of a procedural system: every live particle regenerated from the seed
// and the emission schedule, four vertices each, streamed as GPU quads.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/Matrix4.h"
#include "core/MathFun.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "effects/ParticleCombiner.h"
#include "effects/ParticleRandom.h"
#include "effects/ParticleRenderType.h"
#include "gfxlib/Device.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/ImmediateDraw.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "platform/gx/GX.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"

namespace {

using kestrel::core::kPi;
using kestrel::core::kTwoPi;

// The field of view (70 degrees) at which fade distances are as given.
constexpr float kNormalFieldOfView = 1.22173f;
// Definitions whose quads keep the camera's axes.
constexpr uint32_t kCameraAxesIds[] = {0xF0500650, CProcParticleDef::kThickSmokeId, CProcParticleDef::kThinSmokeId};

float Lerp(float from, float to, float u) { return from + (to - from) * u; }

// A channel on 0..255, rounded half away from zero.
uint32_t ChannelByte(float value) {
  const float clamped = std::clamp(value, 0.0f, 255.0f);
  return static_cast<uint32_t>(clamped + 0.5f);
}

CVector3 Unit(const CVector3& v) {
  CVector3 u = v;
  if (u.LengthSquared() > 0.0f) u.SetLength(1.0f);
  return u;
}

// Streams events straight into the command FIFO in vertex format 0.
class GpuVertexSink : public IParticleVertexSink {
 public:
  void BeginEvent(int vertexCount) override {
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(vertexCount));
  }
  void Write(const ParticleVertex& v) override {
    GXWriteF32(v.x);
    GXWriteF32(v.y);
    GXWriteF32(v.z);
    GXWriteU32(v.colour);
    GXWriteU8(v.s);
    GXWriteU8(v.t);
  }
};

// The fog state the draw changed, to put back afterwards.
struct FogChange {
  ZQGL::RenderContextExtension* unit = nullptr;
  bool colourChanged = false, rangeChanged = false;
  ZQGL::Colour colour{};
  float start = 0.0f, end = 0.0f;
};

// The render context's fog for a system: additive and subtractive particles fade to
// nothing (black, clear) rather than to the fog colour; the definition's multiplier
// and a zoomed view push the fog away; fog on or off as the definition wants (left so).
FogChange ApplyFog(const CProcParticleDef& def, const ParticleView& view) {
  FogChange change;
  ZQGL::Device* device = ZQGL::Device::Get();
  ZQGL::RenderContext* context = device != nullptr ? device->GetCurrentRenderContext() : nullptr;
  if (context == nullptr) return change;
  change.unit = &context->Extension();
  ZQGL::RenderContextExtension& unit = *change.unit;
  change.colour = unit.GetFogColour();
  change.start = unit.GetFogStart();
  change.end = unit.GetFogEnd();
  if (def.GetRenderType() == ParticleRenderType::kAdditive || def.GetRenderType() == ParticleRenderType::kSubtractive) {
    unit.SetFogColour(ZQGL::Colour{0, 0, 0, 0});
    change.colourChanged = true;
  }
  const float zoom = view.fieldOfView > 0.0f ? std::max(1.0f, kNormalFieldOfView / view.fieldOfView) : 1.0f;
  if (def.GetFogMultiplier() != 1.0f || zoom != 1.0f) {
    unit.SetFogStart(change.start * def.GetFogMultiplier());
    unit.SetFogEnd(change.end * def.GetFogMultiplier() * zoom);
    change.rangeChanged = true;
  }
  const bool wanted = !def.GetDisableFog();
  if (wanted != unit.GetFogEnable()) unit.SetFogEnable(wanted);
  return change;
}

void RestoreFog(const FogChange& change) {
  if (change.unit == nullptr) return;
  if (change.colourChanged) change.unit->SetFogColour(change.colour);
  if (change.rangeChanged) {
    change.unit->SetFogStart(change.start);
    change.unit->SetFogEnd(change.end);
  }
}

}  // namespace

// Everything a pass needs that does not change from particle to particle.
struct CParticleSystem::PassConstants {
  float inverseLifetime = 0.0f;  // 1 / the particle lifetime in ticks
  float windowEnd = 0.0f;
  float startAlphaMin = 0.0f, startAlphaMax = 0.0f, endAlpha = 0.0f;  // 0..255
  float spinMin = 0.0f, spinMax = 0.0f;  // radians a second
  float spinGrowth = 0.0f;               // k_s
  float nearZero = 0.0f, nearFull = 0.0f, farZero = 0.0f, farFull = 0.0f;
  CVector3 right, up, forward;
  CVector3 viewPosition, viewFront;
  CMatrix model{true};
  int trailLength = 0;
  bool cameraAxes = false;
};

void CParticleSystem::Generate(const ParticleView& view, IParticleVertexSink& sink) const {
  const CProcParticleDef& def = *m_def;
  const float zoom = view.fieldOfView > 0.0f ? std::max(1.0f, kNormalFieldOfView / view.fieldOfView) : 1.0f;
  PassConstants c;
  const float base = GetParticleLifetime();
  c.inverseLifetime = base > 0.0f ? 1.0f / (base * kTicksPerSecond) : 0.0f;
  c.windowEnd = (!m_active && m_age > m_endTick) ? m_endTick : m_age;
  constexpr float kAlphaScale = 255.0f / 128.0f;
  c.startAlphaMin = static_cast<float>(def.GetStartAlphaMin()) * kAlphaScale;
  c.startAlphaMax = static_cast<float>(def.GetStartAlphaMax()) * kAlphaScale;
  c.endAlpha = static_cast<float>(def.GetEndAlpha()) * kAlphaScale;
  c.spinMin = def.GetSpinMin() * kTwoPi;
  c.spinMax = def.GetSpinMax() * kTwoPi;
  c.spinGrowth = base > 0.0f ? 0.5f * (def.GetSpinEndRatio() - 1.0f) / base : 0.0f;
  c.nearZero = def.NearClip();
  c.nearFull = def.GetNearFull() == c.nearZero ? (c.nearZero == 0.0f ? 0.000001f : c.nearZero * 1.00000095f)
                                                : def.GetNearFull();
  c.farFull = def.GetFarFull() == 0.0f ? 1e38f : def.GetFarFull() * zoom;
  c.farZero = def.FarClip() == 0.0f ? 1.00001e38f : def.FarClip() * zoom;
  c.model = def.StateBased() ? CMatrix(true) : GetTMLocalToWorld();
  c.viewPosition = view.position;
  c.viewFront = view.front;
  // The quads' axes.
  if (def.GetAxisType() == 1) {
    CMatrix rotation, turn;
    rotation.BuildRotX(def.GetAxis().x);
    turn.BuildRotY(def.GetAxis().y);
    rotation.Multiply(rotation, turn);
    turn.BuildRotZ(def.GetAxis().z);
    rotation.Multiply(rotation, turn);
    c.right = rotation.GetRight();
    c.up = rotation.GetUp();
  } else {
    c.right = view.right;
    c.up = view.up;
  }
  if (def.GetAxisType() == 2) {
    c.up = m_axis;
    c.right = Unit(c.up.Cross(view.position - m_worldCentre));
  }
  c.cameraAxes = std::find(std::begin(kCameraAxesIds), std::end(kCameraAxesIds), def.GetId()) !=
                 std::end(kCameraAxesIds);
  if (def.GetAxisType() == 0 && !def.StateBased() && !c.cameraAxes) {
    CMatrix inverse;
    inverse.FastInverse(GetTMLocalToWorld());
    c.right = inverse.TransformVector(c.right);
    c.up = inverse.TransformVector(c.up);
  }
  c.forward = c.right.Cross(c.up);
  c.trailLength = def.GetTrailLength();
  if (c.trailLength <= 0) {
    GeneratePass(c, 0.0f, sink);
    return;
  }
  // Oldest copy first: k = n - 1, n - 3.5, n - 6, ... while k >= 0.
  for (float k = static_cast<float>(c.trailLength) - 1.0f; k >= 0.0f; k -= 2.5f) GeneratePass(c, k, sink);
}

void CParticleSystem::GeneratePass(const PassConstants& c, float trailCopy, IParticleVertexSink& sink) const {
  const CProcParticleDef& def = *m_def;
  const bool trail = c.trailLength > 0;
  const bool stateBased = def.StateBased();
  const float shift = trail ? trailCopy * def.GetTrailSpace() : 0.0f;
  const int perEvent = GetEmissionRate();
  const float delay = static_cast<float>(GetEmissionDelay());
  const float minimumFraction = def.GetPartLifetimeMinFraction();
  const int across = def.GetHorizCount(), down = def.GetVertCount();
  const int frames = across * down;
  const int uvType = def.GetIndexUVType();
  const float spinSign = def.GetAxisType() != 0 ? -1.0f : 1.0f;
  // The weather's quads turn half a turn more.
  const bool extraHalfTurn = def.GetId() == kRainDefinitionId || def.GetId() == kSnowDefinitionId;
  uint32_t state = m_seed;
  int ring = m_ringOldest;
  const CVector3 zero{0.0f, 0.0f, 0.0f};
  const ParticleVertex culled;

  for (float tick = std::floor(m_windowStart + 0.5f); tick <= c.windowEnd; tick += delay) {
    const float sinceEmission = m_age - shift - tick;
    // The curves' times are seconds of 60 ticks.
    const float t = sinceEmission / kNominalTicksPerSecond;
    const float a = sinceEmission * c.inverseLifetime;
    const float systemTime = tick / kNominalTicksPerSecond;
    if (trail && t < 0.0f) continue;
    float batchFade = 1.0f;
    if (m_fade) {
      if (a < def.FadeInStop()) batchFade = a * m_fadeInFactor;
      else if (a > def.GetFadeOutStart()) batchFade = (a - 1.0f) * m_fadeOutFactor;
    }
    const float frameTime = uvType != 0 ? def.GetUVAnimRate() * (m_textureClock - tick) : 0.0f;
    sink.BeginEvent(4 * perEvent);
    for (int i = 0; i < perEvent; ++i) {
      const float f = minimumFraction + (1.0f - minimumFraction) * ParticleRandom::Draw(state);
      const float startMix = ParticleRandom::Draw(state);
      const float endMix = ParticleRandom::Draw(state);
      CVector3 position, velocity;
      if (!stateBased) {
        for (int axis = 0; axis < 3; ++axis)
          position[axis] = def.GetLocMin()[axis] +
                           ParticleRandom::Draw(state) * (def.GetLocMax()[axis] - def.GetLocMin()[axis]);
        for (int axis = 0; axis < 3; ++axis)
          velocity[axis] = def.GetVelMin()[axis] +
                           ParticleRandom::Draw(state) * (def.GetVelMax()[axis] - def.GetVelMin()[axis]);
      } else if (m_ringSize > 0) {
        position = m_ring[ring].position;
        velocity = m_ring[ring].velocity;
        ring = (ring + 1) % m_ringSize;
      } else {
        position = velocity = zero;
      }
      const float sizeMix = ParticleRandom::Draw(state);
      const float rotationMix = ParticleRandom::Draw(state);
      const float spinMix = ParticleRandom::Draw(state);

      const float u = (trail ? trailCopy / static_cast<float>(c.trailLength) : a) / f;
      const CProcParticleDef::Color &s0 = def.GetColorStart(), &s1 = def.GetColorStartMax();
      const CProcParticleDef::Color &e0 = def.GetColorEnd(), &e1 = def.GetColorEndMax();
      auto channel = [&](int from0, int from1, int to0, int to1) {
        return Lerp(Lerp(static_cast<float>(from0), static_cast<float>(from1), startMix),
                    Lerp(static_cast<float>(to0), static_cast<float>(to1), endMix), u);
      };
      const float red = channel(s0.r, s1.r, e0.r, e1.r);
      const float green = channel(s0.g, s1.g, e0.g, e1.g);
      const float blue = channel(s0.b, s1.b, e0.b, e1.b);
      float alpha = Lerp(Lerp(c.startAlphaMin, c.startAlphaMax, startMix), c.endAlpha, u) * batchFade;

      const float spin = Lerp(c.spinMin, c.spinMax, spinMix);
      const float angle = spinSign * (Lerp(def.GetRotOffsetMin(), def.GetRotOffsetMax(), rotationMix) + spin * t +
                                      spin * c.spinGrowth * t * t);

      if (trail && (def.GetNoiseAmplitude() > 0.0f || def.GetNoiseGrowth() > 0.0f)) {
        // Smooth noise between two random vectors of neighbouring cells, whose states
        // come from the particle's rotation mix, so the shared state is untouched.
        const float cells = t * def.GetNoisePeriod();
        const float cell = std::floor(cells);
        auto noiseVector = [&](float which) {
          uint32_t noise = std::bit_cast<uint32_t>(rotationMix * which);
          CVector3 v;
          for (int axis = 0; axis < 3; ++axis) {
            noise = ParticleRandom::Next(noise);
            v[axis] = 2.0f * std::bit_cast<float>(noise) - 3.0f;
          }
          return v;
        };
        const float w = 0.5f * (1.0f - std::cos(kPi * (cell + 1.0f - cells)));
        const CVector3 displacement = (noiseVector(cell) * w + noiseVector(cell + 1.0f) * (1.0f - w)) *
                                      (def.GetNoiseAmplitude() + def.GetNoiseGrowth() * u);
        position += displacement;
      }

      CVector3 p;
      for (int axis = 0; axis < 3; ++axis) {
        p[axis] = position[axis] + velocity[axis] * t + velocity[axis] * m_velocityDelta[axis] * t * t +
                  m_accel[axis] * t * t + m_accelerationDelta[axis] * t * t * t +
                  m_initialVelocity[axis] * systemTime;
      }

      bool drawn = alpha > 0.0f && u < 1.0f;
      if (drawn && m_distanceFade) {
        const float d = (c.model.TransformPoint(p) - c.viewPosition).Dot(c.viewFront);
        if (d <= c.nearZero || d >= c.farZero) drawn = false;
        else if (d < c.nearFull) alpha *= (d - c.nearZero) / (c.nearFull - c.nearZero);
        else if (d > c.farFull) alpha *= (c.farZero - d) / (c.farZero - c.farFull);
      }
      if (drawn && m_heightFade) {
        const float z = p.z;
        if (z <= def.GetLowZero() || z >= def.GetHighZero()) drawn = false;
        else if (z < def.GetLowFull()) alpha *= (z - def.GetLowZero()) / (def.GetLowFull() - def.GetLowZero());
        else if (z > def.GetHighFull()) alpha *= (def.GetHighZero() - z) / (def.GetHighZero() - def.GetHighFull());
      }
      if (!drawn) {
        for (int corner = 0; corner < 4; ++corner) sink.Write(culled);
        continue;
      }

      const float width = Lerp(def.GetSizeMinWidth(), def.GetSizeMaxWidth(), sizeMix) *
                          (1.0f + (def.GetEndScaleX() - 1.0f) * u);
      const float height = Lerp(def.GetSizeMinHeight(), def.GetSizeMaxHeight(), sizeMix) *
                           (1.0f + (def.GetEffectiveEndScaleY() - 1.0f) * u);
      const CVector3 halfRight = c.right * width, halfUp = c.up * height;
      CVector3 corners[4] = {halfUp - halfRight, halfRight + halfUp, halfRight - halfUp, -halfRight - halfUp};
      if (m_pivot) {
        const CVector3 pivot = halfRight * def.GetPivotOffsetX() - halfUp * def.GetPivotOffsetY();
        for (CVector3& corner : corners) corner += pivot;
      }
      if (m_rotating) {
        CMatrix turn;
        turn.BuildRot(c.forward, extraHalfTurn ? angle + kPi : angle);
        for (CVector3& corner : corners) corner = turn.TransformVector(corner);
      }

      uint8_t left = 0, right = 0x80, top = 0, bottom = 0x80;
      if (uvType != 0) {
        const float offset = (uvType == 2 || uvType == 3) ? rotationMix * static_cast<float>(frames - 1) : 0.0f;
        const float time = m_freeRunningAnimation ? frameTime : std::min(frameTime, static_cast<float>(frames - 1));
        int frame = static_cast<int>(std::floor(std::max(time + offset, 0.0f)));
        // Free-running frames go on past the last; the grid repeats so the byte
        // coordinates stay on it.
        frame %= frames;
        const int column = frame % across, row = frame / across;
        left = static_cast<uint8_t>(column * 128 / across);
        right = static_cast<uint8_t>((column + 1) * 128 / across);
        top = static_cast<uint8_t>(row * 128 / down);
        bottom = static_cast<uint8_t>((row + 1) * 128 / down);
      }
      const uint32_t colour = ChannelByte(red) << 24 | ChannelByte(green) << 16 | ChannelByte(blue) << 8 |
                              ChannelByte(alpha);
      const uint8_t s[4] = {left, right, right, left};
      const uint8_t tt[4] = {top, top, bottom, bottom};
      for (int corner = 0; corner < 4; ++corner) {
        const CVector3 q = corners[corner] + p;
        sink.Write(ParticleVertex{q.x, q.y, q.z, colour, s[corner], tt[corner]});
      }
    }
  }
}

void CParticleSystem::Render(CDrawContext& drawContext) const {
  const CProcParticleDef& def = *m_def;
  const CCamera* camera = drawContext.GetCamera();
  if (camera == nullptr || def.GetTexture() == nullptr) return;
  ParticleView view;
  view.position = camera->GetPosition();
  view.right = camera->GetTMLocalToWorld().GetRight();
  view.front = camera->GetTMLocalToWorld().GetFront();
  view.up = camera->GetTMLocalToWorld().GetUp();
  view.fieldOfView = camera->GetHFOV();

  // Render state: blended, depth tested without writes, alpha tested above the clip.
  ZQGL::GeoPrimState state;
  state.SetPrimitiveType(ZQGL::PT_QUADLIST);
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
  state.SetDepthTestMethod(ZQGL::DTM_LEQUAL);
  state.SetZWritesEnable(false);
  state.SetAlphaTestEnable(true);
  state.SetAlphaCompareValue(def.GetAlphaClip());
  state.SetAlphaTestMethod(ZQGL::ATM_GREATER);
  state.SetCullEnable(false);
  const int renderType = def.GetRenderType();
  if (renderType == ParticleRenderType::kAdditive) state.SetAlphaBlendMode(ZQGL::ABM_ADD);
  if (renderType == ParticleRenderType::kSubtractive) state.SetAlphaBlendMode(ZQGL::ABM_SUBTRACT);
  if (renderType == ParticleRenderType::kOpaque) {
    state.SetZWritesEnable(true);
    state.SetTransparencyMethod(ZQGL::TM_OPAQUE);
    state.SetAlphaBlendMode(ZQGL::ABM_OFF);
  }

  MATRIX4 model;
  const CMatrix& world = def.StateBased() ? CMatrix(true) : GetTMLocalToWorld();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) model.m[row][column] = world.m[row][column];
  ZQGLInternal::BeginImmediateBatch(model, true);
  ZQGLInternal::PassTextureCoordinates();
  def.GetTexture()->Use();
  ZQGL::TevStage::SetPS2StyleOverBright(true, false);
  ParticleCombiner::SetUp(renderType, ZQGL::TARHasSplitPalette(def.GetTexture()->GetShape()));
  ZQGL::TevStage::SetHardware();
  state.Use();
  // Vertex format 0: position floats, an RGBA8 colour and byte texture coordinates.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_U8, 7);

  const FogChange fog = ApplyFog(def, view);
  GpuVertexSink sink;
  Generate(view, sink);
  RestoreFog(fog);

  // The next drawer describes its own vertices and stages again; the reset also puts
  // back the swap tables a split palette or an alpha swap changed.
  ZQGL::TevStage::SetPS2StyleOverBright(false, false);
  ZQGL::TevStage::ResetToDefault();
  ZQGLInternal::ForgetModelRenderState();
}
