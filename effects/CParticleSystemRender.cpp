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
#include "effects/ParticleTypeFields.h"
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
  // The clamp comes before the cast because GenerateParticle packs four of these into one word: a
  // value above 255 would spill into the neighbouring channel. Even 255 + 0.5 truncates back to
  // 255.
  const float clamped = std::clamp(value, 0.0f, 255.0f);
  return static_cast<uint32_t>(clamped + 0.5f);
}

// A zero vector comes back unchanged, so no length of zero is ever scaled up.
CVector3 Unit(const CVector3& v) {
  CVector3 u = v;
  if (u.LengthSquared() > 0.0f) u.SetLength(1.0f);
  return u;
}

// Streams events straight into the command FIFO in vertex format 0.
class GpuVertexSink : public IParticleVertexSink {
 public:
  void BeginEvent(int vertexCount) override {
    // After GXBegin the hardware expects exactly this many vertices, so a caller must follow with
    // that number of Write calls. The count is cut to 16 bits, which limits an event to 16383
    // quads.
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(vertexCount));
  }
  void Write(const ParticleVertex& v) override {
    // The order of position, colour and texture coordinates has to match the vertex description
    // Render sets up, since the FIFO carries no field markers.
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
  // Stays null when there was no render context, which tells RestoreFog to leave everything alone.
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
  // The old values are taken before the first setter runs, as the range below is computed from
  // them and RestoreFog writes them back.
  change.colour = unit.GetFogColour();
  change.start = unit.GetFogStart();
  change.end = unit.GetFogEnd();
  if (def.GetRenderType() == ParticleRenderType::kAdditive || def.GetRenderType() == ParticleRenderType::kSubtractive) {
    unit.SetFogColour(ZQGL::Colour{0, 0, 0, 0});
    change.colourChanged = true;
  }
  // Only a view narrower than 70 degrees counts as zoomed: at 35 degrees the factor is 2, at 90
  // degrees it stays 1. A field of view of zero or less also gives 1.
  const float zoom = view.fieldOfView > 0.0f ? std::max(1.0f, kNormalFieldOfView / view.fieldOfView) : 1.0f;
  if (def.GetFogMultiplier() != 1.0f || zoom != 1.0f) {
    // The multiplier moves both ends but the zoom only the far one: a range of 10 to 100 with
    // multiplier 2 and zoom 2 becomes 20 to 400.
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

// More emissions than a system of the longest lifetime and the shortest delay keeps.
constexpr float kMostEmissionsDrawn = 1 << 20;

}  // namespace

// Everything a pass needs that does not change from particle to particle.
struct CParticleSystem::PassConstants {
  // Zero when the lifetime is not positive, which holds the age share of every emission at 0.
  float inverseLifetime = 0.0f;  // 1 / the particle lifetime in ticks
  // The last tick at which an emission may lie.
  float windowEnd = 0.0f;
  float startAlphaMin = 0.0f, startAlphaMax = 0.0f, endAlpha = 0.0f;  // 0..255
  float spinMin = 0.0f, spinMax = 0.0f;  // radians a second
  // Half the relative change of the spin rate per second, the factor of the t squared term in the
  // angle.
  float spinGrowth = 0.0f;               // k_s
  // Depths along the view direction: alpha is nothing at the zero limits and untouched between the
  // two full ones, with a linear ramp on either side.
  float nearZero = 0.0f, nearFull = 0.0f, farZero = 0.0f, farFull = 0.0f;
  // The quads' axes in the space the vertices are written in, which is the system's own space
  // unless the definition is state-based.
  CVector3 right, up, forward;
  CVector3 viewPosition, viewFront;
  CMatrix model{true};
  int trailLength = 0;
  bool cameraAxes = false;
};

// Gathers what all passes share, then runs one pass for each trail copy, or a single one without a
// trail. Nothing in the system changes, so the same clocks, seed and view give the same vertices
// again.
void CParticleSystem::Generate(const ParticleView& view, IParticleVertexSink& sink) const {
  const CProcParticleDef& def = *m_def;
  const float zoom = view.fieldOfView > 0.0f ? std::max(1.0f, kNormalFieldOfView / view.fieldOfView) : 1.0f;
  PassConstants c;
  const float base = GetParticleLifetime();
  // The age share is measured against the base lifetime, not the full one: 3.5 seconds give a base
  // of 2 seconds, so a share of 1 is reached after 2 seconds' worth of ticks.
  c.inverseLifetime = base > 0.0f ? 1.0f / (base * kTicksPerSecond) : 0.0f;
  // A stopped system keeps drawing the particles it emitted up to its end tick while the age runs
  // on; without this limit the schedule would go on producing new ones.
  c.windowEnd = (!m_active && m_age > m_endTick) ? m_endTick : m_age;
  // The definition's alphas count 128 as full, so 64 becomes 127.5 here. Values above 128 exceed
  // 255 and are clamped only when packed, after the fades have been applied.
  constexpr float kAlphaScale = 255.0f / 128.0f;
  c.startAlphaMin = static_cast<float>(def.GetStartAlphaMin()) * kAlphaScale;
  c.startAlphaMax = static_cast<float>(def.GetStartAlphaMax()) * kAlphaScale;
  c.endAlpha = static_cast<float>(def.GetEndAlpha()) * kAlphaScale;
  c.spinMin = def.GetSpinMin() * kTwoPi;
  c.spinMax = def.GetSpinMax() * kTwoPi;
  // The spin rate at time t is spin * (1 + 2 * growth * t), so with this factor it has reached the
  // end ratio times its start value at about the base lifetime.
  c.spinGrowth = base > 0.0f ? 0.5f * (def.GetSpinEndRatio() - 1.0f) / base : 0.0f;
  c.nearZero = def.NearClip();
  // Equal limits mean a hard edge. The full limit is nudged just past the zero limit, 10 becoming
  // about 10.00001, so that the ramp in FadeByPlace has no zero divisor.
  c.nearFull = def.GetNearFull() == c.nearZero ? (c.nearZero == 0.0f ? 0.000001f : c.nearZero * 1.00000095f)
                                                : def.GetNearFull();
  // A far limit of 0 stands for no limit and becomes a huge distance, with the zero limit still
  // beyond the full one. Real limits grow with the zoom, so a narrow view shows particles farther
  // away.
  c.farFull = def.GetFarFull() == 0.0f ? 1e38f : def.GetFarFull() * zoom;
  c.farZero = def.FarClip() == 0.0f ? 1.00001e38f : def.FarClip() * zoom;
  // Used to bring a position into the world for its depth. Ring positions are world positions
  // already, hence the identity; Render makes the same choice for the model matrix, and the two
  // must agree.
  c.model = def.StateBased() ? CMatrix(true) : GetTMLocalToWorld();
  c.viewPosition = view.position;
  c.viewFront = view.front;
  // The quads' axes.
  if (def.GetAxisType() == 1) {
    // The definition's axis holds three angles here, and the quads take a fixed orientation from
    // them instead of facing the camera. The products are taken in the order X, Y, Z, and another
    // order would give another orientation.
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
    // The quads stand along the system's axis and swing about it towards the viewer. The direction
    // is taken from the world centre, so one right vector serves the whole system.
    c.up = m_axis;
    c.right = Unit(c.up.Cross(view.position - m_worldCentre));
  }
  c.cameraAxes = std::find(std::begin(kCameraAxesIds), std::end(kCameraAxesIds), def.GetId()) !=
                 std::end(kCameraAxesIds);
  if (def.GetAxisType() == 0 && !def.StateBased() && !c.cameraAxes) {
    // The vertices pass through the local-to-world matrix later, so the camera's world axes are
    // taken back through its inverse first; the two cancel and the quads face the camera however
    // the emitter is turned.
    CMatrix inverse;
    inverse.FastInverse(GetTMLocalToWorld());
    c.right = inverse.TransformVector(c.right);
    c.up = inverse.TransformVector(c.up);
  }
  // Taken last, from the final axes, because QuadCorners turns the quads about it.
  c.forward = c.right.Cross(c.up);
  // The passes step down by 2.5 copies: a length of 8 draws the copies 7, 4.5 and 2.
  c.trailLength = std::min(def.GetTrailLength(), ProcParticleTypeField::kTrailLengthMax);
  if (c.trailLength <= 0) {
    GeneratePass(c, 0.0f, sink);
    return;
  }
  // Oldest copy first: k = n - 1, n - 3.5, n - 6, ... while k >= 0.
  for (float k = static_cast<float>(c.trailLength) - 1.0f; k >= 0.0f; k -= 2.5f) GeneratePass(c, k, sink);
}

// What one pass reads of the definition once, the same for every batch.
struct CParticleSystem::PassSettings {
  // With a trail, a particle's progress comes from the copy's place in it rather than from its
  // age.
  bool trail = false;
  bool stateBased = false;
  float trailCopy = 0.0f;  // the trail copy the pass draws
  float shift = 0.0f;      // ticks the copy lags behind
  int perEvent = 0;
  float delay = 0.0f;
  float minimumFraction = 0.0f;
  int across = 0, down = 0, frames = 0;
  int uvType = 0;
  float spinSign = 1.0f;
  bool extraHalfTurn = false;
};

// One emission: its particles' time since it (seconds of 60 ticks) and age (a share of
// the lifetime), the system's time at it, its fade and the texture animation's time.
struct CParticleSystem::Batch {
  float t = 0.0f;
  float a = 0.0f;
  float systemTime = 0.0f;
  float fade = 1.0f;
  float frameTime = 0.0f;
};

// The random draws of one particle, in the order the generator gives them.
struct CParticleSystem::ParticleDraws {
  // The share of the base lifetime this particle lives, between the definition's minimum fraction
  // and 1.
  float f = 0.0f;
  // Where the particle lies between the two start colours and between the two end colours; the
  // start mix also picks its start alpha.
  float startMix = 0.0f, endMix = 0.0f;
  CVector3 position, velocity;
  float sizeMix = 0.0f, rotationMix = 0.0f, spinMix = 0.0f;
};

// The texture's frame a particle shows: its corners on the grid, in 128ths.
struct CParticleSystem::FrameRect {
  // The defaults cover the whole texture, as 128 stands for 1.0.
  uint8_t left = 0, right = 0x80, top = 0, bottom = 0x80;
};

void CParticleSystem::GeneratePass(const PassConstants& c, float trailCopy, IParticleVertexSink& sink) const {
  const PassSettings pass = PassSettingsFor(c, trailCopy);
  // The seed and the oldest ring entry both belong to the first emission of the window, so they
  // must move together with the window start. Working on copies lets each trail pass replay the
  // same particles.
  uint32_t state = m_seed;
  int ring = m_ringOldest;
  // The emissions in the window are counted first, so a tick too large for the delay
  // to move can never hold the loop.
  const float first = std::floor(m_windowStart + 0.5f);
  // With a first tick of 100, a window end of 131 and a delay of 10 the span is 3.1, which gives
  // four emissions, at 100, 110, 120 and 130.
  const float span = (c.windowEnd - first) / pass.delay;
  // The test is negated so that it also returns for a NaN, which 0 / 0 would produce, and not only
  // for a window that ends before its first emission.
  if (!(span >= 0.0f)) return;
  // The limit is applied while the value is still a float, since converting one too large for an
  // int is undefined.
  const int emissions = static_cast<int>(std::min(span, kMostEmissionsDrawn)) + 1;
  for (int emission = 0; emission < emissions; ++emission) {
    const float tick = first + static_cast<float>(emission) * pass.delay;
    Batch batch;
    // Skipping consumes no random draws or ring entries. That does no harm because the ticks rise:
    // once one emission lies ahead of the copy's time, the later ones do too.
    if (!BatchAt(c, pass, tick, batch)) continue;
    // Announces four vertices for each particle, so GenerateParticle has to write four even for
    // one that is not shown.
    sink.BeginEvent(4 * pass.perEvent);
    for (int i = 0; i < pass.perEvent; ++i) GenerateParticle(c, pass, batch, state, ring, sink);
  }
}

CParticleSystem::PassSettings CParticleSystem::PassSettingsFor(const PassConstants& c, float trailCopy) const {
  const CProcParticleDef& def = *m_def;
  PassSettings pass;
  pass.trail = c.trailLength > 0;
  pass.stateBased = def.StateBased();
  pass.trailCopy = trailCopy;
  // Copy 4.5 with a spacing of 2 shows the particles as they were 9 ticks ago.
  pass.shift = pass.trail ? trailCopy * def.GetTrailSpace() : 0.0f;
  pass.perEvent = GetEmissionRate();
  pass.delay = static_cast<float>(GetEmissionDelay());
  pass.minimumFraction = def.GetPartLifetimeMinFraction();
  pass.across = def.GetHorizCount();
  pass.down = def.GetVertCount();
  pass.frames = pass.across * pass.down;
  pass.uvType = def.GetIndexUVType();
  pass.spinSign = def.GetAxisType() != 0 ? -1.0f : 1.0f;
  // The weather's quads turn half a turn more.
  pass.extraHalfTurn = def.GetId() == kRainDefinitionId || def.GetId() == kSnowDefinitionId;
  return pass;
}

bool CParticleSystem::BatchAt(const PassConstants& c, const PassSettings& pass, float tick, Batch& batch) const {
  const CProcParticleDef& def = *m_def;
  // An age of 160 ticks and an emission at tick 100 give 60 ticks without a lag, so t is 1.
  const float sinceEmission = m_age - pass.shift - tick;
  // The curves' times are seconds of 60 ticks.
  batch.t = sinceEmission / kNominalTicksPerSecond;
  batch.a = sinceEmission * c.inverseLifetime;
  batch.systemTime = tick / kNominalTicksPerSecond;
  if (pass.trail && batch.t < 0.0f) return false;
  batch.fade = 1.0f;
  // The fade follows the age shared by the whole emission, not each particle's own life. Fading
  // out multiplies a negative number, so its factor has to be negative: with a factor of -5, an
  // age share of 0.9 gives 0.5, and 1 gives 0.
  if (m_fade) {
    if (batch.a < def.FadeInStop()) batch.fade = batch.a * m_fadeInFactor;
    else if (batch.a > def.GetFadeOutStart()) batch.fade = (batch.a - 1.0f) * m_fadeOutFactor;
  }
  // Counted in frames, from the texture clock's distance to the emission tick.
  batch.frameTime = pass.uvType != 0 ? def.GetUVAnimRate() * (m_textureClock - tick) : 0.0f;
  return true;
}

// The number and order of draws are fixed: 12 for a particle, or 6 when its position and velocity
// come from the ring. IncrementSeed steps the seed past dead particles, so it must count the same;
// a draw added or moved here alone would make the live particles jump.
CParticleSystem::ParticleDraws CParticleSystem::DrawParticle(const PassSettings& pass, uint32_t& state,
                                                             int& ring) const {
  const CProcParticleDef& def = *m_def;
  ParticleDraws d;
  // A minimum fraction of 0.25 and a draw of 0.5 give 0.625.
  d.f = pass.minimumFraction + (1.0f - pass.minimumFraction) * ParticleRandom::Draw(state);
  d.startMix = ParticleRandom::Draw(state);
  d.endMix = ParticleRandom::Draw(state);
  if (!pass.stateBased) {
    for (int axis = 0; axis < 3; ++axis)
      d.position[axis] = def.GetLocMin()[axis] +
                         ParticleRandom::Draw(state) * (def.GetLocMax()[axis] - def.GetLocMin()[axis]);
    for (int axis = 0; axis < 3; ++axis)
      d.velocity[axis] = def.GetVelMin()[axis] +
                         ParticleRandom::Draw(state) * (def.GetVelMax()[axis] - def.GetVelMin()[axis]);
  } else if (m_ringSize > 0) {
    // Entries are read in emission order from the oldest, one for each particle, wrapping at the
    // ring's end. The size test before this also keeps the modulo from dividing by zero.
    d.position = m_ring[ring].position;
    d.velocity = m_ring[ring].velocity;
    ring = (ring + 1) % m_ringSize;
  } else {
    d.position = d.velocity = CVector3{0.0f, 0.0f, 0.0f};
  }
  d.sizeMix = ParticleRandom::Draw(state);
  d.rotationMix = ParticleRandom::Draw(state);
  d.spinMix = ParticleRandom::Draw(state);
  return d;
}

void CParticleSystem::GenerateParticle(const PassConstants& c, const PassSettings& pass, const Batch& batch,
                                       uint32_t& state, int& ring, IParticleVertexSink& sink) const {
  const CProcParticleDef& def = *m_def;
  // Done before any test of visibility, because a hidden particle must still use up its draws for
  // the next one to get its own.
  ParticleDraws d = DrawParticle(pass, state, ring);
  const float t = batch.t;
  // Progress through the particle's own life, ending at 1: an age share of 0.5 with a life
  // fraction of 0.625 gives 0.8. In a trail it is the copy's place, so copy 7 of 8 with a fraction
  // of 0.8 gives about 1.09 and is not drawn, which shortens that particle's trail.
  const float u = (pass.trail ? pass.trailCopy / static_cast<float>(c.trailLength) : batch.a) / d.f;
  const CProcParticleDef::Color &s0 = def.GetColorStart(), &s1 = def.GetColorStartMax();
  const CProcParticleDef::Color &e0 = def.GetColorEnd(), &e1 = def.GetColorEndMax();
  // Picks a start and an end value with the two mixes, then moves from one to the other with
  // progress. All three colours share the mixes, so a particle's tint stays on the line between
  // the two given colours.
  auto channel = [&](int from0, int from1, int to0, int to1) {
    return Lerp(Lerp(static_cast<float>(from0), static_cast<float>(from1), d.startMix),
                Lerp(static_cast<float>(to0), static_cast<float>(to1), d.endMix), u);
  };
  const float red = channel(s0.r, s1.r, e0.r, e1.r);
  const float green = channel(s0.g, s1.g, e0.g, e1.g);
  const float blue = channel(s0.b, s1.b, e0.b, e1.b);
  float alpha = Lerp(Lerp(c.startAlphaMin, c.startAlphaMax, d.startMix), c.endAlpha, u) * batch.fade;

  const float spin = Lerp(c.spinMin, c.spinMax, d.spinMix);
  const float angle = pass.spinSign * (Lerp(def.GetRotOffsetMin(), def.GetRotOffsetMax(), d.rotationMix) +
                                       spin * t + spin * c.spinGrowth * t * t);
  if (pass.trail && (def.GetNoiseAmplitude() > 0.0f || def.GetNoiseGrowth() > 0.0f))
    d.position += TrailNoise(t, d.rotationMix, u);
  const CVector3 p = ParticlePosition(d, batch);

  // FadeByPlace comes last because it scales alpha in place and is needed only for a particle that
  // is still alive and visible.
  const bool drawn = alpha > 0.0f && u < 1.0f && FadeByPlace(c, p, alpha);
  if (!drawn) {
    // Four identical vertices form a quad without area, which draws nothing but keeps the
    // announced vertex count.
    const ParticleVertex culled;
    for (int corner = 0; corner < 4; ++corner) sink.Write(culled);
    return;
  }
  CVector3 corners[4];
  QuadCorners(c, pass, d.sizeMix, u, angle, corners);
  const FrameRect frame = FrameOf(pass, d.rotationMix, batch.frameTime);
  const uint32_t colour = ChannelByte(red) << 24 | ChannelByte(green) << 16 | ChannelByte(blue) << 8 |
                          ChannelByte(alpha);
  // Paired with the corner order of QuadCorners: top left, top right, bottom right, bottom left.
  const uint8_t s[4] = {frame.left, frame.right, frame.right, frame.left};
  const uint8_t tt[4] = {frame.top, frame.top, frame.bottom, frame.bottom};
  for (int corner = 0; corner < 4; ++corner) {
    const CVector3 q = corners[corner] + p;
    sink.Write(ParticleVertex{q.x, q.y, q.z, colour, s[corner], tt[corner]});
  }
}

// Smooth noise between two random vectors of neighbouring cells, whose states come from
// the particle's rotation mix, so the shared state is untouched.
CVector3 CParticleSystem::TrailNoise(float t, float rotationMix, float u) const {
  const CProcParticleDef& def = *m_def;
  const float cells = t * def.GetNoisePeriod();
  const float cell = std::floor(cells);
  auto noiseVector = [&](float which) {
    // The state depends only on the particle and the cell number, so a cell yields the same vector
    // every frame and the noise does not flicker.
    uint32_t noise = std::bit_cast<uint32_t>(rotationMix * which);
    CVector3 v;
    for (int axis = 0; axis < 3; ++axis) {
      noise = ParticleRandom::Next(noise);
      // The state read as a float lies from 1 to 2, which this maps to -1 to 1.
      v[axis] = 2.0f * std::bit_cast<float>(noise) - 3.0f;
    }
    return v;
  };
  // The weight of the current cell's vector: 1 at the start of the cell, about 0.85 a quarter of
  // the way in, 0.5 in the middle and near 0 at its end, where the next cell takes over without a
  // jump.
  const float w = 0.5f * (1.0f - std::cos(kPi * (cell + 1.0f - cells)));
  return (noiseVector(cell) * w + noiseVector(cell + 1.0f) * (1.0f - w)) *
         (def.GetNoiseAmplitude() + def.GetNoiseGrowth() * u);
}

CVector3 CParticleSystem::ParticlePosition(const ParticleDraws& d, const Batch& batch) const {
  const float t = batch.t;
  CVector3 p;
  for (int axis = 0; axis < 3; ++axis) {
    // Computed from the start each time, so no error builds up between frames. With position 1,
    // velocity 2, velocity delta 0.5, acceleration -1 and t = 2, the terms are 1 + 4 + 4 - 4 = 5.
    // The acceleration term carries no half. The system's velocity is multiplied by the emission
    // time, so it shifts where a particle starts and does not move it afterwards.
    p[axis] = d.position[axis] + d.velocity[axis] * t + d.velocity[axis] * m_velocityDelta[axis] * t * t +
              m_accel[axis] * t * t + m_accelerationDelta[axis] * t * t * t +
              m_initialVelocity[axis] * batch.systemTime;
  }
  return p;
}

bool CParticleSystem::FadeByPlace(const PassConstants& c, const CVector3& p, float& alpha) const {
  const CProcParticleDef& def = *m_def;
  if (m_distanceFade) {
    // Depth along the view direction, not straight-line distance, so particles on a plane parallel
    // to the screen fade alike.
    const float d = (c.model.TransformPoint(p) - c.viewPosition).Dot(c.viewFront);
    if (d <= c.nearZero || d >= c.farZero) return false;
    // With limits of 2 and 6, a depth of 3 keeps a quarter of the alpha.
    if (d < c.nearFull) alpha *= (d - c.nearZero) / (c.nearFull - c.nearZero);
    else if (d > c.farFull) alpha *= (c.farZero - d) / (c.farZero - c.farFull);
  }
  if (m_heightFade) {
    // The height is measured in the space of the particle positions: the system's own, or the
    // world for a state-based definition.
    const float z = p.z;
    if (z <= def.GetLowZero() || z >= def.GetHighZero()) return false;
    if (z < def.GetLowFull()) alpha *= (z - def.GetLowZero()) / (def.GetLowFull() - def.GetLowZero());
    else if (z > def.GetHighFull()) alpha *= (def.GetHighZero() - z) / (def.GetHighZero() - def.GetHighFull());
  }
  return true;
}

void CParticleSystem::QuadCorners(const PassConstants& c, const PassSettings& pass, float sizeMix, float u,
                                  float angle, CVector3 (&corners)[4]) const {
  const CProcParticleDef& def = *m_def;
  // The size acts as a half extent, so a width of 3 makes a quad 6 units across. The end scale is
  // approached linearly: 2 at half progress gives 1.5.
  const float width = Lerp(def.GetSizeMinWidth(), def.GetSizeMaxWidth(), sizeMix) *
                      (1.0f + (def.GetEndScaleX() - 1.0f) * u);
  const float height = Lerp(def.GetSizeMinHeight(), def.GetSizeMaxHeight(), sizeMix) *
                       (1.0f + (def.GetEffectiveEndScaleY() - 1.0f) * u);
  const CVector3 halfRight = c.right * width, halfUp = c.up * height;
  corners[0] = halfUp - halfRight;
  corners[1] = halfRight + halfUp;
  corners[2] = halfRight - halfUp;
  corners[3] = -halfRight - halfUp;
  if (m_pivot) {
    // Offsets are in half sizes: (1, 1) puts the top left corner on the particle's position.
    // Applied before the turn below, so the quad swings about that position and not about its own
    // middle.
    const CVector3 pivot = halfRight * def.GetPivotOffsetX() - halfUp * def.GetPivotOffsetY();
    for (CVector3& corner : corners) corner += pivot;
  }
  if (m_rotating) {
    CMatrix turn;
    turn.BuildRot(c.forward, pass.extraHalfTurn ? angle + kPi : angle);
    for (CVector3& corner : corners) corner = turn.TransformVector(corner);
  }
}

CParticleSystem::FrameRect CParticleSystem::FrameOf(const PassSettings& pass, float rotationMix,
                                                    float frameTime) const {
  FrameRect rect;
  if (pass.uvType == 0) return rect;
  const int frames = pass.frames, across = pass.across, down = pass.down;
  // Types 2 and 3 start each particle on a random frame; the rotation mix is reused, which saves a
  // further draw.
  const float offset =
      (pass.uvType == 2 || pass.uvType == 3) ? rotationMix * static_cast<float>(frames - 1) : 0.0f;
  // Without free running the time stops at the last frame, though a random offset can still carry
  // the sum past it, and the modulo below wraps that too.
  const float time = m_freeRunningAnimation ? frameTime : std::min(frameTime, static_cast<float>(frames - 1));
  // On a grid of 4 by 2, a time of 2 and an offset of 3.5 give frame 5: column 1, row 1, so left
  // 32, right 64, top 64, bottom 128. The lower limit of 0 keeps the remainder from going
  // negative.
  int frame = static_cast<int>(std::floor(std::max(time + offset, 0.0f)));
  // Free-running frames go on past the last; the grid repeats so the byte coordinates
  // stay on it.
  frame %= frames;
  const int column = frame % across, row = frame / across;
  rect.left = static_cast<uint8_t>(column * 128 / across);
  rect.right = static_cast<uint8_t>((column + 1) * 128 / across);
  rect.top = static_cast<uint8_t>(row * 128 / down);
  rect.bottom = static_cast<uint8_t>((row + 1) * 128 / down);
  return rect;
}

void CParticleSystem::Render(CDrawContext& drawContext) const {
  const CProcParticleDef& def = *m_def;
  const CCamera* camera = drawContext.GetCamera();
  // Leaves before any graphics state is touched, so there is nothing to put back.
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
  // Opaque particles write depth and so hide what is drawn behind them later, unlike the blended
  // types.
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
  // Seven fraction bits make a byte of 128 read as 1.0, the scale FrameOf works in.
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_U8, 7);

  // The fog has to be in place before the first vertex is sent and is put back only after the
  // last.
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
