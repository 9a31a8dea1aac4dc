/*
 * Turns host vertices into clip-space vertices in plain scalar code, and holds the memory and
 * settings that work depends on. Matrices, normals and lights stay as raw 32-bit words, written
 * through LoadWords and turned back into floats when read, while setters check channel and
 * generator settings before storing them. LoadFromRegisters feeds a whole register state through
 * those same entry points. TransformVertex then moves a vertex to view space, projects it, lights
 * its channels and last generates texture coordinates, since a generator may read the lit colours.
 * The order of float operations matters, because the four-lane form must give the same bits.
 */
#include "platform/gx/TransformUnit.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kestrel::gx {
namespace {

constexpr uint32_t kMatrixRows = kMatrixMemoryWords / 4;
constexpr uint32_t kNormalRows = kNormalMemoryWords / 3;
constexpr uint32_t kPostRows = kPostMatrixMemoryWords / 4;

// Bits are copied, not converted, so NaN payloads and the sign of zero survive a trip through the
// word memories.
uint32_t FloatWord(float value) { return std::bit_cast<uint32_t>(value); }
float WordFloat(uint32_t word) { return std::bit_cast<float>(word); }

// The sum runs left to right, as in the four-lane Dot3; regrouping the terms could change the last
// bit of a result.
float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scales v to unit length; a zero (or non-finite length) vector becomes zero.
void Normalize3(float v[3]) {
  const float length = std::sqrt(Dot3(v, v));
  // The negated test also catches a NaN length, which a plain `length <= 0` would let through.
  // Large components end here too: 1e20 squares past the float range, so the length is infinite
  // and the vector becomes zero.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    v[0] = v[1] = v[2] = 0.0f;
    return;
  }
  // Divides each component instead of multiplying by a reciprocal, which would round differently
  // from the four-lane form.
  for (int i = 0; i < 3; ++i) v[i] = v[i] / length;
}

float Clamp01(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }  // NaN gives 0

// A colour component from 0 to 255 times a light sum, rounded to nearest.
uint8_t Modulate(uint8_t material, float sum) {
  // With the sum clamped to 0 to 1 the value before the floor lies in 0.5 to 255.5, so the cast
  // cannot overflow. Material 255 with sum 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<uint8_t>(std::floor(static_cast<float>(material) * Clamp01(sum) + 0.5f));
}

float Unit(uint8_t component) { return static_cast<float>(component) / 255.0f; }

// One word-addressed range of transform memory, from `address` up to but not including `address +
// words`.
struct MemoryArea {
  uint32_t address;
  uint32_t words;
};
// The order must match the `memories` arrays in LoadWords and Word, which use the same index for
// both; a swapped entry would send loads to the wrong memory.
constexpr MemoryArea kAreas[] = {
    {kXFMatrixMemory, kMatrixMemoryWords},
    {kXFNormalMemory, kNormalMemoryWords},
    {kXFPostMatrixMemory, kPostMatrixMemoryWords},
    {kXFLightMemory, kMaxLights * kLightWords},
};

}  // namespace

void ProjectionParametersFromMatrix(const float m[4][4], ProjectionType type, float parameters[6]) {
  // Perspective keeps column 2, which TransformVertex multiplies by view z; orthographic keeps
  // column 3, which it adds as a constant. The parameters therefore only make sense together with
  // the type they were taken for.
  const int translation = type == ProjectionType::Perspective ? 2 : 3;
  parameters[0] = m[0][0];
  parameters[1] = m[0][translation];
  parameters[2] = m[1][1];
  parameters[3] = m[1][translation];
  parameters[4] = m[2][2];
  parameters[5] = m[2][3];
}

ChannelControl ChannelControlFromRegister(uint32_t value) {
  ChannelControl control;
  control.lighting = chan_ctrl::kEnable.Get(value) != 0;
  control.ambientSource = static_cast<ColorSource>(chan_ctrl::kAmbientSource.Get(value));
  control.materialSource = static_cast<ColorSource>(chan_ctrl::kMaterialSource.Get(value));
  control.lightMask = static_cast<uint8_t>(chan_ctrl::kLightMask.Get(value));
  control.diffuse = static_cast<DiffuseFunction>(chan_ctrl::kDiffuse.Get(value));
  // The register numbers the functions differently from the enum, so a plain cast would pick the
  // wrong one: register 1 is Specular, which the enum numbers 0, and register 0 is None, which the
  // enum numbers 2.
  switch (chan_ctrl::kAttenuation.Get(value)) {
    case 1:
      control.attenuation = AttenuationFunction::Specular;
      break;
    case 2:
      control.attenuation = AttenuationFunction::Spot;
      break;
    case 0:
      control.attenuation = AttenuationFunction::None;
      break;
    default:
      control.attenuation = static_cast<AttenuationFunction>(3);  // refused by SetChannelControl
      break;
  }
  return control;
}

// Only splits the fields. The casts can yield a type or source that has no enumerator, so the
// result has to pass SetTexGen before it is used.
TexGen TexGenFromRegister(uint32_t value) {
  TexGen gen;
  gen.type = static_cast<TexGenType>(tex_gen::kType.Get(value));
  gen.source = static_cast<TexGenSource>(tex_gen::kSource.Get(value));
  gen.matrix = static_cast<uint8_t>(tex_gen::kMatrix.Get(value));
  gen.normalize = tex_gen::kNormalize.Get(value) != 0;
  gen.postMatrix = static_cast<uint8_t>(tex_gen::kPostMatrix.Get(value));
  return gen;
}

TransformUnit::TransformUnit() {
  // Slots start at rows 0, 3, 6 and so on to 60, writing only the diagonal because the memories
  // start as zeros. Row 63 belongs to no whole slot and stays zero in matrix memory.
  for (uint32_t slot = 0; slot + 3 <= kMatrixRows; slot += 3) {
    for (uint32_t i = 0; i < 3; ++i) {
      m_matrixMemory[(slot + i) * 4 + i] = FloatWord(1.0f);
      // Post-transform memory shares this loop because it has the same 64 rows of four.
      m_postMatrixMemory[(slot + i) * 4 + i] = FloatWord(1.0f);
    }
  }
  // With 32 rows the last whole slot starts at row 27, so rows 30 and 31 stay zero.
  for (uint32_t slot = 0; slot + 3 <= kNormalRows; slot += 3)
    for (uint32_t i = 0; i < 3; ++i) m_normalMemory[(slot + i) * 3 + i] = FloatWord(1.0f);
  for (uint32_t i = 0; i < 3; ++i) {
    // Whole rows are written, zeros included, because post rows 61 to 63 do not line up with the
    // three-row slots. Row 61 already holds a 1 in column 1 from the slot at row 60, and that must
    // be cleared to make it (1, 0, 0, 0).
    for (uint32_t c = 0; c < 4; ++c) {
      m_matrixMemory[(kIdentityMatrix + i) * 4 + c] = FloatWord(i == c ? 1.0f : 0.0f);
      m_postMatrixMemory[(kPostIdentityMatrix - kFirstPostMatrix + i) * 4 + c] =
          FloatWord(i == c ? 1.0f : 0.0f);
    }
  }
  for (uint32_t n = 0; n < kMaxTexCoords; ++n)
    m_texGens[n].source = static_cast<TexGenSource>(static_cast<uint8_t>(TexGenSource::Tex0) + n);
}

// Finds the one area that holds the start address, then checks that the whole run fits there. A
// run that would cross into another area is refused, even if the two were adjacent. A count of
// zero at a valid address succeeds and changes nothing.
bool TransformUnit::LoadWords(uint32_t address, const uint32_t* words, uint32_t count) {
  uint32_t* memories[] = {m_matrixMemory, m_normalMemory, m_postMatrixMemory, m_lightMemory};
  for (size_t i = 0; i < 4; ++i) {
    const MemoryArea& area = kAreas[i];
    // The lower bound is tested first, since the unsigned subtraction would wrap for an address
    // below the area.
    if (address < area.address || address - area.address >= area.words) continue;
    const uint32_t offset = address - area.address;
    // Compares with the room left instead of adding offset and count, which could overflow. In the
    // 96-word normal memory, offset 90 leaves room for 6 words.
    if (count > area.words - offset) return false;
    uint32_t* to = memories[i] + offset;
    // An identical load returns before the kept lanes are dropped, so reloading unchanged
    // registers does not make TransformVertices convert its matrices again. Comparing bytes rather
    // than floats keeps -0 distinct from +0 and lets equal NaN bits match.
    if (std::memcmp(to, words, count * sizeof(uint32_t)) == 0) return true;
    std::memcpy(to, words, count * sizeof(uint32_t));
    // The matrices kept in lanes are read again (light memory is not kept).
    if (memories[i] != m_lightMemory) m_lanesKept = 0;
    return true;
  }
  return false;
}

uint32_t TransformUnit::Word(uint32_t address) const {
  const uint32_t* memories[] = {m_matrixMemory, m_normalMemory, m_postMatrixMemory, m_lightMemory};
  for (size_t i = 0; i < 4; ++i) {
    const MemoryArea& area = kAreas[i];
    if (address >= area.address && address - area.address < area.words)
      return memories[i][address - area.address];
  }
  return 0;
}

bool TransformUnit::LoadPositionMatrix(uint32_t id, const float m[3][4]) {
  return LoadTextureMatrix(id, &m[0][0], 3);
}

bool TransformUnit::LoadNormalMatrix(uint32_t id, const float m[3][3]) {
  // The last valid id is 29, whose nine words are 87 to 95. Testing against the difference avoids
  // the overflow that `id + 3` could have for a huge id.
  if (id > kNormalRows - 3) return false;
  uint32_t words[9];
  for (uint32_t i = 0; i < 9; ++i) words[i] = FloatWord(m[i / 3][i % 3]);
  return LoadWords(kXFNormalMemory + id * 3, words, 9);
}

bool TransformUnit::LoadTextureMatrix(uint32_t id, const float* rowsOfFour, uint32_t rows) {
  // The row count is checked first because it bounds both the subtraction and the fill of the
  // 12-word buffer. Two rows may start as late as row 62, three rows as late as 61.
  if ((rows != 2 && rows != 3) || id > kMatrixRows - rows) return false;
  uint32_t words[12];
  for (uint32_t i = 0; i < rows * 4; ++i) words[i] = FloatWord(rowsOfFour[i]);
  return LoadWords(kXFMatrixMemory + id * 4, words, rows * 4);
}

bool TransformUnit::LoadPostMatrix(uint32_t id, const float m[3][4]) {
  // The test against the first id keeps the subtraction from wrapping. Valid ids are 64 to 125; id
  // 125 is row 61 and fills words 244 to 255.
  if (id < kFirstPostMatrix || id - kFirstPostMatrix > kPostRows - 3) return false;
  uint32_t words[12];
  for (uint32_t i = 0; i < 12; ++i) words[i] = FloatWord(m[i / 4][i % 4]);
  return LoadWords(kXFPostMatrixMemory + (id - kFirstPostMatrix) * 4, words, 12);
}

bool TransformUnit::LoadLight(uint32_t index, const Light& light) {
  if (index >= kMaxLights) return false;
  // The whole light block is replaced, so any word that the fields below do not fill becomes zero.
  uint32_t words[kLightWords] = {};
  // Red goes in the top byte: (1, 2, 3, 4) packs to 0x01020304. LightAt unpacks in the same order.
  words[kLightColor] = uint32_t{light.color.r} << 24 | uint32_t{light.color.g} << 16 |
             uint32_t{light.color.b} << 8 | light.color.a;
  for (int i = 0; i < 3; ++i) {
    words[kLightA0 + i] = FloatWord(light.angleAttenuation[i]);
    words[kLightK0 + i] = FloatWord(light.distanceAttenuation[i]);
    words[kLightPosition + i] = FloatWord(light.position[i]);
    words[kLightDirection + i] = FloatWord(light.direction[i]);
  }
  return LoadWords(kXFLightMemory + index * kLightWords, words, kLightWords);
}

Light TransformUnit::LightAt(uint32_t index) const {
  Light light;
  // An index past the last light wraps, so 9 reads light 1, whereas LoadLight refuses it.
  const uint32_t* w = &m_lightMemory[(index % kMaxLights) * kLightWords];
  const uint32_t color = w[kLightColor];
  light.color = {static_cast<uint8_t>(color >> 24), static_cast<uint8_t>(color >> 16),
                 static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
  for (int i = 0; i < 3; ++i) {
    light.angleAttenuation[i] = WordFloat(w[kLightA0 + i]);
    light.distanceAttenuation[i] = WordFloat(w[kLightK0 + i]);
    light.position[i] = WordFloat(w[kLightPosition + i]);
    light.direction[i] = WordFloat(w[kLightDirection + i]);
  }
  return light;
}

// Rows 62 and 63 are accepted although three rows do not fit after them; MatrixWord wraps, so a
// matrix at row 63 reads rows 63, 0 and 1.
bool TransformUnit::SetCurrentMatrix(uint32_t row) {
  if (row >= kMatrixRows) return false;
  m_currentMatrix = row;
  return true;
}

// Results of the calls below are ignored on purpose of keeping old settings: each one is checked
// separately, so one refused value does not stop the rest from loading.
void TransformUnit::LoadFromRegisters(const RegisterState& state) {
  LoadWords(kXFMatrixMemory, &state.xf[kXFMatrixMemory], kMatrixMemoryWords);
  LoadWords(kXFNormalMemory, &state.xf[kXFNormalMemory], kNormalMemoryWords);
  LoadWords(kXFPostMatrixMemory, &state.xf[kXFPostMatrixMemory], kPostMatrixMemoryWords);
  LoadWords(kXFLightMemory, &state.xf[kXFLightMemory], kMaxLights * kLightWords);
  // Six bits give 0 to 63, exactly the range SetCurrentMatrix accepts.
  SetCurrentMatrix(state.cp[kCPMatIndexA] & 0x3Fu);
  float parameters[6];
  for (uint32_t i = 0; i < 6; ++i) parameters[i] = WordFloat(state.xf[kXFProjection + i]);
  // The word after the six parameters selects the type: zero is perspective, anything else
  // orthographic.
  SetProjection(state.xf[kXFProjection + 6] == 0 ? ProjectionType::Perspective : ProjectionType::Orthographic,
                parameters);
  SetChannelCount(state.xf[kXFNumChans]);
  for (uint32_t c = 0; c < 2; ++c) {
    SetChannelControl(static_cast<LightingChannel>(c), ChannelControlFromRegister(state.xf[kXFColor0Ctrl + c]));
    SetChannelControl(static_cast<LightingChannel>(2 + c),
                      ChannelControlFromRegister(state.xf[kXFAlpha0Ctrl + c]));
    const uint32_t ambient = state.xf[kXFAmbColor0 + c];
    const uint32_t material = state.xf[kXFMatColor0 + c];
    SetAmbientColor(c, {static_cast<uint8_t>(ambient >> 24), static_cast<uint8_t>(ambient >> 16),
                        static_cast<uint8_t>(ambient >> 8), static_cast<uint8_t>(ambient)});
    SetMaterialColor(c, {static_cast<uint8_t>(material >> 24), static_cast<uint8_t>(material >> 16),
                         static_cast<uint8_t>(material >> 8), static_cast<uint8_t>(material)});
  }
  SetTexGenCount(state.xf[kXFNumTexGens]);
  // Generators past the active count are loaded as well, so raising the count later finds their
  // settings in place.
  for (uint32_t n = 0; n < kMaxTexCoords; ++n) SetTexGen(n, TexGenFromRegister(state.xf[kXFTexGen0 + n]));
}

void TransformUnit::SetProjection(ProjectionType type, const float parameters[6]) {
  m_projectionType = type;
  for (int i = 0; i < 6; ++i) m_projection[i] = parameters[i];
}

bool TransformUnit::SetChannelCount(uint32_t count) {
  if (count > 2) return false;
  m_channelCount = count;
  return true;
}

// Also range-checks the enum fields, because ChannelControlFromRegister casts raw bits and marks
// an unknown attenuation with 3. Later code can then rely on the stored values having enumerators.
bool TransformUnit::SetChannelControl(LightingChannel channel, const ChannelControl& control) {
  const uint32_t c = static_cast<uint32_t>(channel);
  if (c > 3 || static_cast<uint8_t>(control.ambientSource) > 1 ||
      static_cast<uint8_t>(control.materialSource) > 1 || static_cast<uint8_t>(control.diffuse) > 2 ||
      static_cast<uint8_t>(control.attenuation) > 2)
    return false;
  m_controls[c] = control;
  return true;
}

// The mask keeps the index inside the two-entry array, so channel 2 writes entry 0.
void TransformUnit::SetAmbientColor(uint32_t channel, Color8 color) { m_ambient[channel & 1] = color; }
void TransformUnit::SetMaterialColor(uint32_t channel, Color8 color) { m_material[channel & 1] = color; }

bool TransformUnit::SetTexGenCount(uint32_t count) {
  if (count > kMaxTexCoords) return false;
  m_texGenCount = count;
  return true;
}

bool TransformUnit::SetTexGen(uint32_t index, const TexGen& texGen) {
  if (index >= kMaxTexCoords) return false;
  const uint8_t source = static_cast<uint8_t>(texGen.source);
  const bool colorSource = texGen.source == TexGenSource::Color0 || texGen.source == TexGenSource::Color1;
  // Sources 0 to 11 are geometry and texture coordinates. The colours, 19 and 20, lie beyond a
  // gap, so they are tested apart and 12 to 18 are refused. GenerateTexCoord depends on this when
  // it subtracts Tex0 to index the vertex's coordinates.
  if (!colorSource && source > 11) return false;
  switch (texGen.type) {
    case TexGenType::Matrix3x4:
    case TexGenType::Matrix2x4:
      if (colorSource) return false;
      break;
    case TexGenType::ColorST:
      if (!colorSource) return false;
      break;
    default:
      return false;
  }
  // Only the first row has to be in range. Post id 127 is accepted and reads rows 63, 0 and 1
  // through the wrap in PostWord.
  if (texGen.matrix >= kMatrixRows || texGen.postMatrix < kFirstPostMatrix ||
      texGen.postMatrix - kFirstPostMatrix >= kPostRows)
    return false;
  m_texGens[index] = texGen;
  return true;
}

// Rows wrap inside their memory: a matrix starting at one of the last rows reads on
// from row 0, as a 6-bit (5-bit for normals) row counter would.
float TransformUnit::MatrixWord(uint32_t row, uint32_t column) const {
  return WordFloat(m_matrixMemory[(row % kMatrixRows) * 4 + column]);
}
// TransformVertex passes the position matrix's row here, which can reach 63 and beyond, so the
// wrap also pairs the two memories: position row 33 uses normal row 1.
float TransformUnit::NormalWord(uint32_t row, uint32_t column) const {
  return WordFloat(m_normalMemory[(row % kNormalRows) * 3 + column]);
}
float TransformUnit::PostWord(uint32_t row, uint32_t column) const {
  return WordFloat(m_postMatrixMemory[(row % kPostRows) * 4 + column]);
}

namespace {

// The factor (attenuation times diffuse term) by which one light adds its colour. It
// depends on the control's diffuse and attenuation functions alone, so a colour and an
// alpha weighing a light by the same functions share it.
float LightFactor(const Light& light, const ChannelControl& control, const float view[3],
                  const float normal[3]) {
  float toLight[3];
  float distance = 0.0f;
  if (control.attenuation == AttenuationFunction::Specular) {
    // A specular light is infinitely far: its position gives only a direction.
    for (int i = 0; i < 3; ++i) toLight[i] = light.position[i];
  } else {
    for (int i = 0; i < 3; ++i) toLight[i] = light.position[i] - view[i];
    // The distance must be taken before Normalize3 overwrites the vector. For a vertex exactly at
    // the light, distance, direction and `facing` are all zero.
    distance = std::sqrt(Dot3(toLight, toLight));
  }
  Normalize3(toLight);
  // The normal is used at whatever length its matrix gave it, so a scaling normal matrix scales
  // `facing` and the light with it.
  const float facing = Dot3(normal, toLight);

  float diffuse = 1.0f;
  // Sign keeps negative values, so a light behind the surface subtracts from the sum; Clamp stops
  // at zero.
  if (control.diffuse == DiffuseFunction::Sign) diffuse = facing;
  else if (control.diffuse == DiffuseFunction::Clamp) diffuse = facing > 0.0f ? facing : 0.0f;

  float attenuation = 1.0f;
  if (control.attenuation != AttenuationFunction::None) {
    // Spot: the cosine between the light's direction and the ray from the light to
    // the vertex, and the distance. Specular: the cosine between the normal and the
    // half-angle vector, standing in for both; no highlight facing away.
    float cosine = 0.0f;
    float d = distance;
    if (control.attenuation == AttenuationFunction::Spot) {
      const float fromLight[3] = {-toLight[0], -toLight[1], -toLight[2]};
      cosine = Dot3(fromLight, light.direction);
    } else {
      // The highlight needs the normal to face the light as well as the half-angle vector; failing
      // either test gives cosine 0.
      cosine = facing > 0.0f ? Dot3(normal, light.direction) : 0.0f;
      if (cosine < 0.0f) cosine = 0.0f;
      d = cosine;
    }
    const float* a = light.angleAttenuation;
    const float* k = light.distanceAttenuation;
    // With a = (0, 0, 1) and cosine 0.5 the angle term is 0.25. The next line turns a negative or
    // NaN result into zero.
    float angle = a[0] + a[1] * cosine + a[2] * cosine * cosine;
    if (!(angle > 0.0f)) angle = 0.0f;
    const float falloff = k[0] + k[1] * d + k[2] * d * d;
    // A zero, negative or NaN falloff gives no light instead of a division by it. With k = (1, 0,
    // 0.01) and distance 10, falloff is 2 and the light is halved.
    attenuation = falloff > 0.0f ? angle / falloff : 0.0f;
    // Without this a nonzero a0 would leave a highlight at cosine 0, where the angle term is a0
    // and not zero.
    if (control.attenuation == AttenuationFunction::Specular && !(cosine > 0.0f)) attenuation = 0.0f;
  }
  return attenuation * diffuse;
}

}  // namespace

// Colour and alpha run as two separate computations with their own controls, material, ambient and
// light mask; they share only the light factors. Where lighting is off, the material passes
// through unchanged.
Color8 TransformUnit::LightChannel(uint32_t channel, const HostVertex& in, const float view[3],
                                   const float normal[3]) const {
  const ChannelControl& colorControl = m_controls[channel];
  const ChannelControl& alphaControl = m_controls[2 + channel];
  const Color8 vertexColor = in.colors[channel];

  const Color8 colorMaterial =
      colorControl.materialSource == ColorSource::Vertex ? vertexColor : m_material[channel];
  const uint8_t alphaMaterial =
      alphaControl.materialSource == ColorSource::Vertex ? vertexColor.a : m_material[channel].a;

  Color8 out = colorMaterial;
  out.a = alphaMaterial;
  // The factor of each light the colour weighed (bit n of `weighed`): the alpha takes it
  // again where it weighs the light by the same functions, as LightFactor would give it.
  float factors[kMaxLights];
  uint32_t weighed = 0;
  if (colorControl.lighting) {
    const Color8 ambient =
        colorControl.ambientSource == ColorSource::Vertex ? vertexColor : m_ambient[channel];
    // The sum starts from ambient and is not clamped between lights, so a negative light can
    // cancel an earlier bright one. Modulate clamps once at the end: ambient 1.0 plus a
    // contribution of -0.5 leaves 0.5, and material 200 becomes 100.
    float sum[3] = {Unit(ambient.r), Unit(ambient.g), Unit(ambient.b)};
    // Lights are added in rising order, which the four-lane form follows too; another order could
    // round differently.
    for (uint32_t n = 0; n < kMaxLights; ++n) {
      if (!(colorControl.lightMask & (1u << n))) continue;
      const Light light = LightAt(n);
      const float factor = LightFactor(light, colorControl, view, normal);
      factors[n] = factor;
      weighed |= 1u << n;
      sum[0] = sum[0] + factor * Unit(light.color.r);
      sum[1] = sum[1] + factor * Unit(light.color.g);
      sum[2] = sum[2] + factor * Unit(light.color.b);
    }
    out.r = Modulate(colorMaterial.r, sum[0]);
    out.g = Modulate(colorMaterial.g, sum[1]);
    out.b = Modulate(colorMaterial.b, sum[2]);
  }
  if (alphaControl.lighting) {
    const uint8_t ambient =
        alphaControl.ambientSource == ColorSource::Vertex ? vertexColor.a : m_ambient[channel].a;
    float sum = Unit(ambient);
    const bool sameFunctions =
        alphaControl.diffuse == colorControl.diffuse && alphaControl.attenuation == colorControl.attenuation;
    for (uint32_t n = 0; n < kMaxLights; ++n) {
      if (!(alphaControl.lightMask & (1u << n))) continue;
      const Light light = LightAt(n);
      // A factor may be reused only if the colour pass computed this light. If colour lighting is
      // off or its mask lacks the light, `factors[n]` was never written and must not be read.
      const bool known = sameFunctions && (weighed & (1u << n)) != 0;
      const float factor = known ? factors[n] : LightFactor(light, alphaControl, view, normal);
      sum = sum + factor * Unit(light.color.a);
    }
    out.a = Modulate(alphaMaterial, sum);
  }
  return out;
}

// `colors` are the finished channels of the same vertex, so LightChannel must have run for both
// before this is called.
void TransformUnit::GenerateTexCoord(uint32_t index, const HostVertex& in, const Color8 colors[2],
                                     float out[3]) const {
  const TexGen& gen = m_texGens[index];
  // Red and green become s and t directly; neither the texture matrix, normalisation nor the
  // post-transform matrix applies.
  if (gen.type == TexGenType::ColorST) {
    const Color8 c = colors[gen.source == TexGenSource::Color1 ? 1 : 0];
    out[0] = Unit(c.r);
    out[1] = Unit(c.g);
    out[2] = 1.0f;
    return;
  }
  // A texture coordinate fills only the first two entries and enters the matrix as (s, t, 1, 1);
  // the three-component sources replace the third as well.
  float input[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  switch (gen.source) {
    case TexGenSource::Position:
      for (int i = 0; i < 3; ++i) input[i] = in.position[i];
      break;
    case TexGenSource::Normal:
      for (int i = 0; i < 3; ++i) input[i] = in.normal[i];
      break;
    case TexGenSource::Binormal:
      for (int i = 0; i < 3; ++i) input[i] = in.binormal[i];
      break;
    case TexGenSource::Tangent:
      for (int i = 0; i < 3; ++i) input[i] = in.tangent[i];
      break;
    default: {
      const uint32_t tex = static_cast<uint32_t>(gen.source) - static_cast<uint32_t>(TexGenSource::Tex0);
      input[0] = in.texCoords[tex][0];
      input[1] = in.texCoords[tex][1];
      break;
    }
  }
  // Bit 0 of the mask belongs to the position matrix, so generator n uses bit n + 1: generator 0
  // tests 2, generator 3 tests 16.
  const uint32_t row = (in.matrixIndexMask & (2u << index)) ? in.texMatrixIndex[index] : gen.matrix;
  const uint32_t rows = gen.type == TexGenType::Matrix3x4 ? 3 : 2;
  // For 2x4 generation only two rows are computed and q keeps this 1, which then takes part in the
  // normalisation and the post-transform.
  float stq[3] = {0.0f, 0.0f, 1.0f};
  for (uint32_t r = 0; r < rows; ++r) {
    stq[r] = MatrixWord(row + r, 0) * input[0] + MatrixWord(row + r, 1) * input[1] +
             MatrixWord(row + r, 2) * input[2] + MatrixWord(row + r, 3) * input[3];
  }
  if (gen.normalize) Normalize3(stq);
  const uint32_t post = gen.postMatrix - kFirstPostMatrix;
  for (uint32_t r = 0; r < 3; ++r) {
    // The fourth column is added unscaled, as if the input had a fourth component of 1.
    out[r] = PostWord(post + r, 0) * stq[0] + PostWord(post + r, 1) * stq[1] +
             PostWord(post + r, 2) * stq[2] + PostWord(post + r, 3);
  }
  // The post-transform's third row is discarded for 2x4, so q is 1 even after normalisation
  // changed it.
  if (gen.type == TexGenType::Matrix2x4) out[2] = 1.0f;
}

void TransformUnit::TransformVertex(const HostVertex& in, ClipVertex& out) const {
  // The same row also selects the normal matrix below, so a vertex with its own index changes both
  // together.
  const uint32_t row = (in.matrixIndexMask & 1u) ? in.positionMatrixIndex : m_currentMatrix;
  const float* p = in.position;
  float view[3];
  for (uint32_t r = 0; r < 3; ++r) {
    view[r] = MatrixWord(row + r, 0) * p[0] + MatrixWord(row + r, 1) * p[1] +
              MatrixWord(row + r, 2) * p[2] + MatrixWord(row + r, 3);
  }
  float normal[3];
  for (uint32_t r = 0; r < 3; ++r) {
    normal[r] = NormalWord(row + r, 0) * in.normal[0] + NormalWord(row + r, 1) * in.normal[1] +
                NormalWord(row + r, 2) * in.normal[2];
  }

  const float* q = m_projection;
  if (m_projectionType == ProjectionType::Perspective) {
    out.position[0] = q[0] * view[0] + q[1] * view[2];
    out.position[1] = q[2] * view[1] + q[3] * view[2];
    out.position[2] = q[4] * view[2] + q[5];
    // View space looks down negative z, so a point in front gets a positive w: view z of -10 gives
    // w = 10.
    out.position[3] = -view[2];
  } else {
    out.position[0] = q[0] * view[0] + q[1];
    out.position[1] = q[2] * view[1] + q[3];
    out.position[2] = q[4] * view[2] + q[5];
    out.position[3] = 1.0f;
  }

  // Both colours are written before any coordinate is generated. A ColorST generator reading a
  // channel past the count therefore sees zeros and gives (0, 0, 1).
  for (uint32_t c = 0; c < 2; ++c)
    out.colors[c] = c < m_channelCount ? LightChannel(c, in, view, normal) : Color8{0, 0, 0, 0};

  // Unused coordinates are written too, so `out` keeps no values from an earlier vertex.
  for (uint32_t n = 0; n < kMaxTexCoords; ++n) {
    if (n < m_texGenCount) {
      GenerateTexCoord(n, in, out.colors, out.texCoords[n]);
    } else {
      out.texCoords[n][0] = out.texCoords[n][1] = 0.0f;
      out.texCoords[n][2] = 1.0f;
    }
  }
}

}  // namespace kestrel::gx
