// The transform unit's run of vertices, four at a time in SSE2 lanes. Each lane does
// the arithmetic of TransformVertex (TransformUnit.cpp) for its vertex, operation for
// operation in the same order, so every value has the same bits as the one-vertex
// form gives it: the build forbids contraction, and SSE2's add, multiply, divide and
// square root round as the scalar ones do. Branches of the one-vertex form become
// masks that pick, per lane, the value that branch gives.

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstring>

#include "platform/gx/TransformUnit.h"

namespace kestrel::gx {
namespace {

using Lanes = __m128;  // one float for each of four vertices

constexpr uint32_t kLanes = 4;

Lanes Splat(float value) { return _mm_set1_ps(value); }
Lanes Add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
Lanes Sub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
Lanes Mul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
Lanes Div(Lanes a, Lanes b) { return _mm_div_ps(a, b); }
Lanes Zero() { return _mm_setzero_ps(); }

// `value` where `mask` is set, +0 elsewhere: `condition ? value : 0.0f`.
Lanes KeepWhere(Lanes mask, Lanes value) { return _mm_and_ps(mask, value); }
Lanes PickWhere(Lanes mask, Lanes whenSet, Lanes otherwise) {
  return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}
Lanes Greater(Lanes a, Lanes b) { return _mm_cmpgt_ps(a, b); }  // false for NaN
Lanes Negate(Lanes a) { return _mm_xor_ps(a, Splat(-0.0f)); }

float FoursWordFloat(uint32_t word) { return std::bit_cast<float>(word); }

Lanes Dot3(const Lanes a[3], const Lanes b[3]) {
  return Add(Add(Mul(a[0], b[0]), Mul(a[1], b[1])), Mul(a[2], b[2]));
}

// Normalize3's rule: a zero, NaN or infinite length gives the zero vector.
void Normalize3(Lanes v[3]) {
  const Lanes length = _mm_sqrt_ps(Dot3(v, v));
  const Lanes usable = _mm_and_ps(Greater(length, Zero()), _mm_cmple_ps(length, Splat(FLT_MAX)));
  for (int i = 0; i < 3; ++i) v[i] = KeepWhere(usable, Div(v[i], length));
}

Lanes Clamp01(Lanes v) {
  const Lanes above = Greater(v, Splat(1.0f));
  return PickWhere(above, Splat(1.0f), KeepWhere(Greater(v, Zero()), v));
}

// Colours of four lanes as words, byte k of a word being component k (r, g, b, a).
static_assert(sizeof(Color8) == 4, "a colour is one word of four bytes");
using ColorWords = __m128i;

ColorWords SplatColor(Color8 c) {
  uint32_t word;
  std::memcpy(&word, &c, sizeof word);
  return _mm_set1_epi32(static_cast<int32_t>(word));
}
ColorWords VertexColors(const HostVertex* const v[kLanes], uint32_t channel) {
  uint32_t words[kLanes];
  for (uint32_t l = 0; l < kLanes; ++l) std::memcpy(&words[l], &v[l]->colors[channel], sizeof words[l]);
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}
ColorWords PickColor(bool vertex, ColorWords vertexColors, ColorWords registerColor) {
  return vertex ? vertexColors : registerColor;
}

// Component k (0 r, 1 g, 2 b, 3 a) of each lane's colour, as a float from 0 to 255.
Lanes Component(ColorWords colors, int k) {
  const __m128i shifted = _mm_srl_epi32(colors, _mm_cvtsi32_si128(8 * k));
  return _mm_cvtepi32_ps(_mm_and_si128(shifted, _mm_set1_epi32(0xFF)));
}
Lanes Unit(ColorWords colors, int k) { return Div(Component(colors, k), Splat(255.0f)); }

// Modulate before its rounding: material x clamped sum + 1/2, in [0.5, 255.5], where
// truncation is the floor.
Lanes Modulated(Lanes material, Lanes sum) { return Add(Mul(material, Clamp01(sum)), Splat(0.5f)); }

// Four lanes' colours from their r, g, b and a values (whole numbers, or modulated
// values that truncate to them).
void StoreColors(Lanes values[4], Color8 out[kLanes]) {
  _MM_TRANSPOSE4_PS(values[0], values[1], values[2], values[3]);
  const __m128i low = _mm_packs_epi32(_mm_cvttps_epi32(values[0]), _mm_cvttps_epi32(values[1]));
  const __m128i high = _mm_packs_epi32(_mm_cvttps_epi32(values[2]), _mm_cvttps_epi32(values[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
}

void Store(Lanes v, float out[kLanes]) { _mm_storeu_ps(out, v); }

// A light's memory words decoded once for a run, with its colour as units.
struct LightConstants {
  Light light;
  float unitColor[4] = {};
};

// The settings a run reads, taken from the unit once.
struct RunSettings {
  const uint32_t* matrixMemory;
  const uint32_t* normalMemory;
  const uint32_t* postMemory;
  uint32_t currentMatrix;
  ProjectionType projectionType;
  const float* projection;
  uint32_t channelCount;
  const ChannelControl* controls;
  const Color8* ambient;
  const Color8* material;
  uint32_t texGenCount;
  const TexGen* texGens;
  LightConstants lights[kMaxLights];
};

// A matrix memory: `rows` rows of `rowWords` words.
struct MatrixMemory {
  const uint32_t* words;
  uint32_t rowWords;
  uint32_t rows;
};

// Up to three rows of four words of each lane's matrix, word by word across the
// lanes, read into the unit's kept MatrixLanes. Rows wrap inside their memory as the
// one-vertex form's row lookups do. The lanes stay while the rows asked for are those
// they hold and the memory was not written (the unit clears `keptBit` then), so a run
// of vertices, and the runs after it, convert a matrix once.
class LaneMatrix {
 public:
  LaneMatrix(const MatrixMemory& memory, uint32_t rowCount, MatrixLanes& kept, uint32_t& keptBits, uint32_t keptBit)
      : m_memory(memory), m_rowCount(rowCount), m_kept(kept), m_keptBits(keptBits), m_keptBit(keptBit) {}

  void Read(const uint32_t first[kLanes]) {
    if ((m_keptBits & m_keptBit) != 0 && std::equal(first, first + kLanes, m_kept.first)) return;
    m_keptBits |= m_keptBit;
    std::copy(first, first + kLanes, m_kept.first);
    for (uint32_t r = 0; r < m_rowCount; ++r) {
      for (uint32_t l = 0; l < kLanes; ++l) {
        const uint32_t* row = m_memory.words + ((first[l] + r) % m_memory.rows) * m_memory.rowWords;
        for (uint32_t c = 0; c < m_memory.rowWords; ++c) m_kept.words[r][c][l] = FoursWordFloat(row[c]);
      }
    }
  }
  Lanes Word(uint32_t row, uint32_t column) const { return _mm_load_ps(m_kept.words[row][column]); }

 private:
  MatrixMemory m_memory;
  uint32_t m_rowCount;
  MatrixLanes& m_kept;
  uint32_t& m_keptBits;
  uint32_t m_keptBit;
};

// The three floats of a field of each lane's vertex, component by component. Each
// lane's load takes the float after the field too (the next member of the vertex),
// which the transposition leaves in the unused fourth vector.
void GatherThree(const HostVertex* const v[kLanes], float (HostVertex::*field)[3], Lanes out[3]) {
  static_assert(offsetof(HostVertex, tangent) + 4 * sizeof(float) <= sizeof(HostVertex),
                "every three-float field is followed by another float's bytes");
  Lanes rows[kLanes];
  for (uint32_t l = 0; l < kLanes; ++l) rows[l] = _mm_loadu_ps(v[l]->*field);
  _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
  for (int i = 0; i < 3; ++i) out[i] = rows[i];
}

Lanes LightFactor(const Light& light, const ChannelControl& control, const Lanes view[3],
                  const Lanes normal[3]) {
  Lanes toLight[3];
  Lanes distance = Zero();
  if (control.attenuation == AttenuationFunction::Specular) {
    for (int i = 0; i < 3; ++i) toLight[i] = Splat(light.position[i]);
  } else {
    for (int i = 0; i < 3; ++i) toLight[i] = Sub(Splat(light.position[i]), view[i]);
    distance = _mm_sqrt_ps(Dot3(toLight, toLight));
  }
  Normalize3(toLight);
  const Lanes facing = Dot3(normal, toLight);

  Lanes diffuse = Splat(1.0f);
  if (control.diffuse == DiffuseFunction::Sign) diffuse = facing;
  else if (control.diffuse == DiffuseFunction::Clamp) diffuse = KeepWhere(Greater(facing, Zero()), facing);

  Lanes attenuation = Splat(1.0f);
  if (control.attenuation != AttenuationFunction::None) {
    const Lanes direction[3] = {Splat(light.direction[0]), Splat(light.direction[1]),
                                Splat(light.direction[2])};
    Lanes cosine;
    Lanes d = distance;
    if (control.attenuation == AttenuationFunction::Spot) {
      const Lanes fromLight[3] = {Negate(toLight[0]), Negate(toLight[1]), Negate(toLight[2])};
      cosine = Dot3(fromLight, direction);
    } else {
      cosine = KeepWhere(Greater(facing, Zero()), Dot3(normal, direction));
      cosine = _mm_andnot_ps(_mm_cmplt_ps(cosine, Zero()), cosine);  // below 0 to 0, NaN kept
      d = cosine;
    }
    const float* a = light.angleAttenuation;
    const float* k = light.distanceAttenuation;
    Lanes angle = Add(Add(Splat(a[0]), Mul(Splat(a[1]), cosine)), Mul(Mul(Splat(a[2]), cosine), cosine));
    angle = KeepWhere(Greater(angle, Zero()), angle);
    const Lanes falloff = Add(Add(Splat(k[0]), Mul(Splat(k[1]), d)), Mul(Mul(Splat(k[2]), d), d));
    attenuation = KeepWhere(Greater(falloff, Zero()), Div(angle, falloff));
    if (control.attenuation == AttenuationFunction::Specular)
      attenuation = KeepWhere(Greater(cosine, Zero()), attenuation);
  }
  return Mul(attenuation, diffuse);
}

// An unlit channel of four vertices: its material, colour and alpha each from the
// vertex or the register as their controls say; as LightChannelFours gives it, whose
// whole-number components convert back to the same bytes.
void UnlitChannelFours(const RunSettings& s, uint32_t channel, const HostVertex* const v[kLanes],
                       Color8 out[kLanes]) {
  const ColorWords vertexColors = VertexColors(v, channel);
  const ColorWords registerColor = SplatColor(s.material[channel]);
  const ColorWords color =
      PickColor(s.controls[channel].materialSource == ColorSource::Vertex, vertexColors, registerColor);
  const ColorWords alpha =
      PickColor(s.controls[2 + channel].materialSource == ColorSource::Vertex, vertexColors, registerColor);
  const ColorWords alphaBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_or_si128(_mm_andnot_si128(alphaBytes, color), _mm_and_si128(alphaBytes, alpha)));
}

// One lighting channel of four vertices, as TransformUnit::LightChannel lights one.
void LightChannelFours(const RunSettings& s, uint32_t channel, const HostVertex* const v[kLanes],
                       const Lanes view[3], const Lanes normal[3], Color8 out[kLanes]) {
  const ChannelControl& colorControl = s.controls[channel];
  const ChannelControl& alphaControl = s.controls[2 + channel];
  const ColorWords vertexColors = VertexColors(v, channel);
  const ColorWords colorMaterial = PickColor(colorControl.materialSource == ColorSource::Vertex, vertexColors,
                                             SplatColor(s.material[channel]));
  const ColorWords alphaMaterial = PickColor(alphaControl.materialSource == ColorSource::Vertex, vertexColors,
                                             SplatColor(s.material[channel]));
  Lanes values[4] = {Component(colorMaterial, 0), Component(colorMaterial, 1), Component(colorMaterial, 2),
                     Component(alphaMaterial, 3)};

  Lanes factors[kMaxLights];
  uint32_t weighed = 0;
  if (colorControl.lighting) {
    const ColorWords ambient = PickColor(colorControl.ambientSource == ColorSource::Vertex, vertexColors,
                                         SplatColor(s.ambient[channel]));
    Lanes sum[3] = {Unit(ambient, 0), Unit(ambient, 1), Unit(ambient, 2)};
    for (uint32_t mask = colorControl.lightMask; mask != 0; mask &= mask - 1) {
      const uint32_t n = static_cast<uint32_t>(std::countr_zero(mask));
      const LightConstants& light = s.lights[n];
      const Lanes factor = LightFactor(light.light, colorControl, view, normal);
      factors[n] = factor;
      weighed |= 1u << n;
      for (int k = 0; k < 3; ++k) sum[k] = Add(sum[k], Mul(factor, Splat(light.unitColor[k])));
    }
    for (int k = 0; k < 3; ++k) values[k] = Modulated(values[k], sum[k]);
  }
  if (alphaControl.lighting) {
    const ColorWords ambient = PickColor(alphaControl.ambientSource == ColorSource::Vertex, vertexColors,
                                         SplatColor(s.ambient[channel]));
    Lanes sum = Unit(ambient, 3);
    const bool sameFunctions =
        alphaControl.diffuse == colorControl.diffuse && alphaControl.attenuation == colorControl.attenuation;
    for (uint32_t mask = alphaControl.lightMask; mask != 0; mask &= mask - 1) {
      const uint32_t n = static_cast<uint32_t>(std::countr_zero(mask));
      const LightConstants& light = s.lights[n];
      const bool known = sameFunctions && (weighed & (1u << n)) != 0;
      const Lanes factor = known ? factors[n] : LightFactor(light.light, alphaControl, view, normal);
      sum = Add(sum, Mul(factor, Splat(light.unitColor[3])));
    }
    values[3] = Modulated(values[3], sum);
  }
  StoreColors(values, out);
}

// (0, 0, 1) in a vertex's coordinates from `first` on, 16 bytes at a time (the last
// store may overlap the one before it with the same values).
void StoreUnusedTexCoords(ClipVertex& vertex, uint32_t first) {
  static constexpr float kPattern[kMaxTexCoords * 3] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1,
                                                        0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  static_assert(kRasterTexCoords == kMaxTexCoords, "a clip vertex has a coordinate per generator");
  if (first >= kMaxTexCoords) return;
  float* to = vertex.texCoords[first];
  const uint32_t floats = (kMaxTexCoords - first) * 3;
  if (floats == 3) {
    _mm_storel_pi(reinterpret_cast<__m64*>(to), _mm_loadu_ps(kPattern));
    to[2] = 1.0f;
    return;
  }
  for (uint32_t i = 0; i + 4 <= floats; i += 4) _mm_storeu_ps(to + i, _mm_loadu_ps(kPattern + i));
  _mm_storeu_ps(to + floats - 4, _mm_loadu_ps(kPattern + floats - 4));
}

// The matrices a run reads, in the lanes the unit keeps.
struct RunMatrices {
  RunMatrices(const RunSettings& s, MatrixLanes* kept, uint32_t& keptBits)
      : position({s.matrixMemory, 4, kMatrixMemoryWords / 4}, 3, kept[0], keptBits, 1u << 0),
        normal({s.normalMemory, 3, kNormalMemoryWords / 3}, 3, kept[1], keptBits, 1u << 1),
        texture{TextureLanes(s, kept, keptBits, 0), TextureLanes(s, kept, keptBits, 1),
                TextureLanes(s, kept, keptBits, 2), TextureLanes(s, kept, keptBits, 3),
                TextureLanes(s, kept, keptBits, 4), TextureLanes(s, kept, keptBits, 5),
                TextureLanes(s, kept, keptBits, 6), TextureLanes(s, kept, keptBits, 7)},
        post{PostLanes(s, kept, keptBits, 0), PostLanes(s, kept, keptBits, 1), PostLanes(s, kept, keptBits, 2),
             PostLanes(s, kept, keptBits, 3), PostLanes(s, kept, keptBits, 4), PostLanes(s, kept, keptBits, 5),
             PostLanes(s, kept, keptBits, 6), PostLanes(s, kept, keptBits, 7)} {}
  // Kept lanes: position 0, normal 1, texture 2 + n, post 2 + kMaxTexCoords + n.
  static LaneMatrix TextureLanes(const RunSettings& s, MatrixLanes* kept, uint32_t& keptBits, uint32_t n) {
    return LaneMatrix({s.matrixMemory, 4, kMatrixMemoryWords / 4}, 3, kept[2 + n], keptBits, 1u << (2 + n));
  }
  static LaneMatrix PostLanes(const RunSettings& s, MatrixLanes* kept, uint32_t& keptBits, uint32_t n) {
    const uint32_t k = 2 + kMaxTexCoords + n;
    return LaneMatrix({s.postMemory, 4, kPostMatrixMemoryWords / 4}, 3, kept[k], keptBits, 1u << k);
  }

  LaneMatrix position;
  LaneMatrix normal;
  LaneMatrix texture[kMaxTexCoords];
  LaneMatrix post[kMaxTexCoords];
};

static_assert(kMaxTexCoords == 8, "RunMatrices lists one matrix of each kind per generator");

// s, t, q of one matrix-type generator for four vertices (GenerateTexCoord's matrix
// branch).
void GenerateMatrixTexCoord(const RunSettings& s, uint32_t index, const HostVertex* const v[kLanes],
                            RunMatrices& matrices, Lanes out[3]) {
  const TexGen& gen = s.texGens[index];
  Lanes input[4] = {Zero(), Zero(), Splat(1.0f), Splat(1.0f)};
  switch (gen.source) {
    case TexGenSource::Position:
      GatherThree(v, &HostVertex::position, input);
      break;
    case TexGenSource::Normal:
      GatherThree(v, &HostVertex::normal, input);
      break;
    case TexGenSource::Binormal:
      GatherThree(v, &HostVertex::binormal, input);
      break;
    case TexGenSource::Tangent:
      GatherThree(v, &HostVertex::tangent, input);
      break;
    default: {
      const uint32_t tex = static_cast<uint32_t>(gen.source) - static_cast<uint32_t>(TexGenSource::Tex0);
      for (int i = 0; i < 2; ++i)
        input[i] = _mm_setr_ps(v[0]->texCoords[tex][i], v[1]->texCoords[tex][i], v[2]->texCoords[tex][i],
                               v[3]->texCoords[tex][i]);
      break;
    }
  }
  uint32_t rows[kLanes];
  const uint32_t maskBit = 2u << index;
  const uint32_t carried =
      (v[0]->matrixIndexMask | v[1]->matrixIndexMask | v[2]->matrixIndexMask | v[3]->matrixIndexMask) & maskBit;
  for (uint32_t l = 0; l < kLanes; ++l)
    rows[l] = carried != 0 && (v[l]->matrixIndexMask & maskBit) != 0 ? v[l]->texMatrixIndex[index] : gen.matrix;
  LaneMatrix& m = matrices.texture[index];
  m.Read(rows);
  const uint32_t rowCount = gen.type == TexGenType::Matrix3x4 ? 3 : 2;
  Lanes stq[3] = {Zero(), Zero(), Splat(1.0f)};
  for (uint32_t r = 0; r < rowCount; ++r) {
    Lanes sum = Mul(m.Word(r, 0), input[0]);
    for (uint32_t c = 1; c < 4; ++c) sum = Add(sum, Mul(m.Word(r, c), input[c]));
    stq[r] = sum;
  }
  if (gen.normalize) Normalize3(stq);
  const uint32_t postRow = gen.postMatrix - kFirstPostMatrix;
  const uint32_t postRows[kLanes] = {postRow, postRow, postRow, postRow};
  LaneMatrix& p = matrices.post[index];
  p.Read(postRows);
  for (uint32_t r = 0; r < 3; ++r) {
    Lanes sum = Mul(p.Word(r, 0), stq[0]);
    for (uint32_t c = 1; c < 3; ++c) sum = Add(sum, Mul(p.Word(r, c), stq[c]));
    out[r] = Add(sum, p.Word(r, 3));
  }
  if (gen.type == TexGenType::Matrix2x4) out[2] = Splat(1.0f);
}

// Each lane's matrix row: its vertex's index where `maskBit` says it carries one
// (from `index`), else `otherwise`.
void LaneRows(const HostVertex* const v[kLanes], uint32_t maskBit, uint8_t (*index)(const HostVertex&),
              uint32_t otherwise, uint32_t rows[kLanes]) {
  const uint32_t carried =
      (v[0]->matrixIndexMask | v[1]->matrixIndexMask | v[2]->matrixIndexMask | v[3]->matrixIndexMask) & maskBit;
  for (uint32_t l = 0; l < kLanes; ++l)
    rows[l] = carried != 0 && (v[l]->matrixIndexMask & maskBit) != 0 ? index(*v[l]) : otherwise;
}

// View-space position of four vertices through each one's matrices, and with
// `normals` their normals (which only lighting reads).
void ToViewSpace(const RunSettings& s, const HostVertex* const v[kLanes], RunMatrices& matrices, bool normals,
                 Lanes view[3], Lanes normal[3]) {
  uint32_t rows[kLanes];
  LaneRows(v, 1u, [](const HostVertex& vertex) { return vertex.positionMatrixIndex; }, s.currentMatrix, rows);
  LaneMatrix& m = matrices.position;
  m.Read(rows);
  Lanes p[3];
  GatherThree(v, &HostVertex::position, p);
  for (uint32_t r = 0; r < 3; ++r) {
    Lanes sum = Mul(m.Word(r, 0), p[0]);
    for (uint32_t c = 1; c < 3; ++c) sum = Add(sum, Mul(m.Word(r, c), p[c]));
    view[r] = Add(sum, m.Word(r, 3));
  }
  if (!normals) return;
  LaneMatrix& n = matrices.normal;
  n.Read(rows);
  Lanes vertexNormal[3];
  GatherThree(v, &HostVertex::normal, vertexNormal);
  for (uint32_t r = 0; r < 3; ++r) {
    Lanes normalSum = Mul(n.Word(r, 0), vertexNormal[0]);
    for (uint32_t c = 1; c < 3; ++c) normalSum = Add(normalSum, Mul(n.Word(r, c), vertexNormal[c]));
    normal[r] = normalSum;
  }
}

void Project(const RunSettings& s, const Lanes view[3], Lanes clip[4]) {
  const float* q = s.projection;
  if (s.projectionType == ProjectionType::Perspective) {
    clip[0] = Add(Mul(Splat(q[0]), view[0]), Mul(Splat(q[1]), view[2]));
    clip[1] = Add(Mul(Splat(q[2]), view[1]), Mul(Splat(q[3]), view[2]));
    clip[2] = Add(Mul(Splat(q[4]), view[2]), Splat(q[5]));
    clip[3] = Negate(view[2]);
  } else {
    clip[0] = Add(Mul(Splat(q[0]), view[0]), Splat(q[1]));
    clip[1] = Add(Mul(Splat(q[2]), view[1]), Splat(q[3]));
    clip[2] = Add(Mul(Splat(q[4]), view[2]), Splat(q[5]));
    clip[3] = Splat(1.0f);
  }
}

}  // namespace

void TransformUnit::TransformVertices(const HostVertex* in, uint32_t count, ClipVertex* out) const {
  RunSettings s{m_matrixMemory, m_normalMemory, m_postMatrixMemory, m_currentMatrix, m_projectionType,
                m_projection,   m_channelCount, m_controls,         m_ambient,       m_material,
                m_texGenCount,  m_texGens,      {}};
  // Only the lights a lit channel weighs are read from light memory.
  uint32_t weighedLights = 0;
  for (uint32_t c = 0; c < std::min(m_channelCount, 2u); ++c) {
    if (m_controls[c].lighting) weighedLights |= m_controls[c].lightMask;
    if (m_controls[2 + c].lighting) weighedLights |= m_controls[2 + c].lightMask;
  }
  for (uint32_t mask = weighedLights; mask != 0; mask &= mask - 1) {
    const auto n = static_cast<uint32_t>(std::countr_zero(mask));
    LightConstants& light = s.lights[n];
    light.light = LightAt(n);
    const Color8 c = light.light.color;
    const uint8_t components[4] = {c.r, c.g, c.b, c.a};
    for (int k = 0; k < 4; ++k) light.unitColor[k] = static_cast<float>(components[k]) / 255.0f;
  }

  static_assert(kPositionLanes == 0 && kNormalLanes == 1 && kTextureLanes == 2 && kPostLanes == 2 + kMaxTexCoords,
                "RunMatrices numbers the kept lanes so");
  RunMatrices matrices(s, m_lanes, m_lanesKept);
  const uint32_t generated = std::min(m_texGenCount, kMaxTexCoords);
  // Which channels are lit (and so read the normals), decided once for the run.
  bool lit[2] = {};
  for (uint32_t c = 0; c < std::min(m_channelCount, 2u); ++c) lit[c] = m_controls[c].lighting || m_controls[2 + c].lighting;

  for (uint32_t first = 0; first < count; first += kLanes) {
    // A short last group repeats its last vertex in the spare lanes and keeps only
    // the vertices it has.
    const uint32_t valid = std::min(kLanes, count - first);
    const HostVertex* v[kLanes];
    for (uint32_t l = 0; l < kLanes; ++l) v[l] = &in[first + (valid == kLanes ? l : std::min(l, valid - 1))];
    ClipVertex* o = out + first;

    Lanes view[3], normal[3], clip[4];
    ToViewSpace(s, v, matrices, lit[0] || lit[1], view, normal);
    Project(s, view, clip);
    _MM_TRANSPOSE4_PS(clip[0], clip[1], clip[2], clip[3]);
    for (uint32_t l = 0; l < valid; ++l) Store(clip[l], o[l].position);

    for (uint32_t c = 0; c < 2; ++c) {
      alignas(16) Color8 colors[kLanes] = {};
      if (c < m_channelCount) {
        if (lit[c]) {
          LightChannelFours(s, c, v, view, normal, colors);
        } else {
          UnlitChannelFours(s, c, v, colors);
        }
      }
      for (uint32_t l = 0; l < valid; ++l) o[l].colors[c] = colors[l];
    }

    for (uint32_t l = 0; l < valid; ++l) StoreUnusedTexCoords(o[l], generated);
    for (uint32_t n = 0; n < generated; ++n) {
      if (m_texGens[n].type == TexGenType::ColorST) {
        for (uint32_t l = 0; l < valid; ++l) GenerateTexCoord(n, in[first + l], o[l].colors, o[l].texCoords[n]);
      } else {
        Lanes stq[3];
        GenerateMatrixTexCoord(s, n, v, matrices, stq);
        Lanes st[kLanes] = {stq[0], stq[1], stq[2], Zero()};
        _MM_TRANSPOSE4_PS(st[0], st[1], st[2], st[3]);
        for (uint32_t l = 0; l < valid; ++l) {
          _mm_storel_pi(reinterpret_cast<__m64*>(o[l].texCoords[n]), st[l]);
          _mm_store_ss(&o[l].texCoords[n][2], _mm_movehl_ps(st[l], st[l]));
        }
      }
    }
  }
}

}  // namespace kestrel::gx
